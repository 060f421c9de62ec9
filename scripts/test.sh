#!/usr/bin/env bash
# Builds the module and runs every test three ways: on this PC (a Release
# build, the build type a user is most likely to make), on this PC with
# AddressSanitizer and UndefinedBehaviorSanitizer, and as 32-bit big-endian
# PowerPC under qemu-ppc; every gcc build here treats warnings as errors (a
# user's build does not: NANDMOD_WERROR is off by default); runs the scheme
# and whole-job fuzz targets for a short bounded time; compiles the module
# once for the controller board (real register access, no simulator); last
# runs the README's main job (scripts/run-job.sh), as a newcomer would.
#
# The configurations are built side by side through one make job server,
# and their tests run in one ctest, so that the machine stays busy while one
# configuration links or its longest entries finish. Prints each step's time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh

status=0

# Memory: the command stays within half the machine's memory, or within what
# is free now when that is less (other work beside it). Every ctest entry
# states the memory it needs as the ctest resource `memory` (MiB, figures in
# CMakeLists.txt); the resource file below offers this budget, so ctest
# starts an entry only when its memory is free. The compilers get about
# 900 MiB a job from the same budget.
mem_total=$(awk '/^MemTotal:/ {print int($2 / 1024)}' /proc/meminfo)
mem_free=$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo)
mem_budget=$((mem_total / 2))
[ $((mem_free * 9 / 10)) -lt $mem_budget ] && mem_budget=$((mem_free * 9 / 10))
# The largest entry runs even on a machine that has less free: alone.
mem_largest=1900  # the largest entry figure in CMakeLists.txt
[ $mem_budget -lt $mem_largest ] && mem_budget=$mem_largest
mkdir -p build
resource_file="$root/build/memory-resources.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"memory": [{"id": "0", "slots": %d}]}]}\n' \
  "$mem_budget" >"$resource_file"

jobs=$(nproc)
[ $((mem_budget / 900)) -lt "$jobs" ] && jobs=$((mem_budget / 900))
[ "$jobs" -lt 1 ] && jobs=1
echo "memory budget ${mem_budget} MiB of ${mem_total} MiB (${mem_free} MiB free); ${jobs} build jobs"

times=()

# Notes a step's wall time: name, start (in $SECONDS), exit status.
note_time() {
  times+=("$(printf '%-10s %4d s%s' "$1" $((SECONDS - $2)) "$([ "$3" -eq 0 ] || echo '  FAILED')")")
}

# The configurations: name, make target ('all' for every target), compilers,
# cmake arguments. The fuzz builds are clang's (libFuzzer); the whole-job
# fuzz target is built for a smaller part of the device's family (64
# blocks), so that a job takes milliseconds (docs/fuzzing.md). The board
# build is the module alone and has no tests. The job host of the main job
# (scripts/run-job.sh) is built here too, so that the script finds it made.
ppc_toolchain="-DCMAKE_TOOLCHAIN_FILE=$root/cmake/powerpc-linux-gnu.cmake"
configs=(pc sanitize ppc fuzz fuzz-job board job)
declare -A target compilers arguments
target=([pc]=all [sanitize]=all [ppc]=all [fuzz]=scheme_fuzz [fuzz-job]=job_fuzz [board]=all [job]=nandjob)
compilers=([fuzz]=clang [fuzz-job]=clang)
arguments=(
  [pc]="-DCMAKE_BUILD_TYPE=Release -DNANDMOD_WERROR=ON"
  [sanitize]="-DCMAKE_BUILD_TYPE=Debug -DNANDMOD_SANITIZE=ON -DCMAKE_CXX_FLAGS=-O1 -DNANDMOD_WERROR=ON"
  [ppc]="-DCMAKE_BUILD_TYPE=RelWithDebInfo $ppc_toolchain -DNANDMOD_WERROR=ON"
  [fuzz]="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNANDMOD_FUZZ=ON -DNANDMOD_FUZZ_TARGETS=scheme_fuzz -DNANDMOD_WERROR=ON"
  [fuzz-job]="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNANDMOD_FUZZ=ON -DNANDMOD_FUZZ_TARGETS=job_fuzz -DNANDMOD_DEVICE_BLOCKS=64 -DNANDMOD_WERROR=ON"
  [board]="-DCMAKE_BUILD_TYPE=Release -DNANDMOD_BOARD=ON $ppc_toolchain -DNANDMOD_WERROR=ON"
  [job]="-DCMAKE_BUILD_TYPE=Release"  # as scripts/run-job.sh configures it
)

configure_one() {  # name
  local name=$1 cc=() args
  read -r -a args <<<"${arguments[$name]}"
  [ -n "${compilers[$name]:-}" ] && cc=(env CC="${compilers[$name]}" CXX="${compilers[$name]}++")
  "${cc[@]}" cmake -S "$root" -B "build/$name" -G "Unix Makefiles" "${args[@]}" >"build/$name.configure.log" 2>&1
}

# --- configure, every configuration at once ---------------------------------
echo "=== configure (${configs[*]})"
step_start=$SECONDS
declare -A configure_pid
for name in "${configs[@]}"; do
  configure_one "$name" &
  configure_pid[$name]=$!
done
configured=()
for name in "${configs[@]}"; do
  if wait "${configure_pid[$name]}"; then
    configured+=("$name")
  else
    echo "--- $name: configure failed"; cat "build/$name.configure.log"; status=1
  fi
done
note_time configure "$step_start" $status

# --- build, one job server for all ------------------------------------------
# Each configuration is one rule of a small makefile; the `+` hands make's
# job server down, so all compilers together keep within $jobs.
echo "=== build (${configured[*]}, ${jobs} jobs)"
step_start=$SECONDS
makefile=build/all-configurations.mk
{
  echo ".PHONY: all ${configured[*]}"
  echo "all: ${configured[*]}"
  for name in "${configured[@]}"; do
    printf '%s:\n\t+@$(MAKE) --no-print-directory -C build/%s %s >build/%s.build.log 2>&1\n' \
      "$name" "$name" "${target[$name]}" "$name"
    printf '\t@touch build/%s.built && echo "built %s at $$(date +%%T)"\n' "$name" "$name"
  done
} >"$makefile"
for name in "${configured[@]}"; do rm -f "build/$name.built"; done
make -k -j "$jobs" -f "$makefile" || true
built=()
for name in "${configured[@]}"; do
  if [ -f "build/$name.built" ]; then
    built+=("$name")
  else
    echo "--- $name: build failed"; tail -n 60 "build/$name.build.log"; status=1
  fi
done
note_time build "$step_start" "$([ ${#built[@]} -eq ${#configured[@]} ] && echo 0 || echo 1)"

# --- every configuration's tests in one ctest --------------------------------
# ctest runs the built configurations' entries side by side, longest first
# (their COST), within the memory budget. One core more than there are keeps
# them busy while others start or wait.
with_tests=()
for name in "${built[@]}"; do
  case $name in board | job) ;; *) with_tests+=("$name") ;; esac
done
echo "=== tests (${with_tests[*]})"
step_start=$SECONDS
all_dir=build/all-tests
rm -rf "$all_dir" && mkdir -p "$all_dir"
{
  printf 'subdirs('
  for name in "${with_tests[@]}"; do printf '"%s" ' "$root/build/$name"; done
  printf ')\n'
} >"$all_dir/CTestTestfile.cmake"
test_status=0
ctest --test-dir "$all_dir" -j $(($(nproc) + 1)) --resource-spec-file "$resource_file" --output-on-failure ||
  test_status=1
# Entries of several configurations share names: say where each failure was.
if [ -s "$all_dir/Testing/Temporary/LastTestsFailed.log" ]; then
  first=1
  for name in "${with_tests[@]}"; do
    count=$(ctest --test-dir "build/$name" -N | awk '/^Total Tests:/ {print $3}')
    awk -F: -v first=$first -v last=$((first + count - 1)) -v config="$name" \
      '$1 >= first && $1 <= last {print "failed in " config ": " $2}' "$all_dir/Testing/Temporary/LastTestsFailed.log"
    first=$((first + count))
  done
fi
note_time tests "$step_start" $test_status
status=$((status | test_status))

case " ${built[*]} " in *" board "*) echo "board build (module only, real register access): ok" ;; esac

echo "=== main job (scripts/run-job.sh, as the README gives it)"
step_start=$SECONDS job_status=0
scripts/run-job.sh || job_status=1
note_time main-job "$step_start" $job_status
[ $job_status -eq 0 ] && echo "main job: ok"
status=$((status | job_status))

echo "=== time per step"
printf '%s\n' "${times[@]}"
if [ $status -eq 0 ]; then echo "all configurations passed"; else echo "FAILED"; fi
exit $status
