#!/usr/bin/env bash
# Builds the module and runs every test three ways: on this PC, on this PC
# with AddressSanitizer and UndefinedBehaviorSanitizer, and as 32-bit
# big-endian PowerPC under qemu-ppc; builds a Release configuration and runs
# its tests but the per-scheme conformance entries (the first step ran
# those); every gcc build here treats warnings as errors (a user's build
# does not: NANDMOD_WERROR is off by default); runs the scheme fuzz target
# for a short bounded time; then compiles the module once for the controller
# board (real register access, no simulator); last runs the README's main job
# (scripts/run-job.sh), as a newcomer would. Prints each step's time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh

status=0

# Memory: the command stays within half the machine's memory, or within what
# is free now when that is less (other work beside it). Every ctest entry
# states the memory it needs as the ctest resource `memory` (MiB, figures in
# CMakeLists.txt); the resource file below offers this budget, so `ctest -j`
# starts an entry only when its memory is free. The compilers get about
# 900 MiB a job from the same budget.
mem_total=$(awk '/^MemTotal:/ {print int($2 / 1024)}' /proc/meminfo)
mem_free=$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo)
mem_budget=$((mem_total / 2))
[ $((mem_free * 9 / 10)) -lt $mem_budget ] && mem_budget=$((mem_free * 9 / 10))
# The largest entry runs even on a machine that has less free: alone.
mem_largest=3000  # the largest entry figure in CMakeLists.txt
[ $mem_budget -lt $mem_largest ] && mem_budget=$mem_largest
mkdir -p build
resource_file="$root/build/memory-resources.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"memory": [{"id": "0", "slots": %d}]}]}\n' \
  "$mem_budget" >"$resource_file"

jobs=$(nproc)
[ $((mem_budget / 900)) -lt "$jobs" ] && jobs=$((mem_budget / 900))
[ "$jobs" -lt 1 ] && jobs=1
echo "memory budget ${mem_budget} MiB of ${mem_total} MiB (${mem_free} MiB free); ${jobs} build jobs"

# Every conformance scheme is a ctest entry of its own, so the entries spread
# over all cores; one core more than there are keeps them busy while others
# link or wait. The memory resource holds back what would not fit.
ctest_jobs=$(($(nproc) + 1))
times=()

# Notes a step's wall time: name, start (in $SECONDS), exit status.
note_time() {
  times+=("$(printf '%-10s %4d s%s' "$1" $((SECONDS - $2)) "$([ "$3" -eq 0 ] || echo '  FAILED')")")
}

# Runs "$@" as the step `name` and notes its time.
timed() {
  local name=$1; shift
  local start=$SECONDS rc=0
  "$@" || rc=$?
  note_time "$name" "$start" "$rc"
  return $rc
}

# Extra ctest arguments of the next configure_and_test (an array).
ctest_extra=()

configure_and_test() {
  local name=$1; shift
  echo "=== $name"
  cmake -S "$root" -B "build/$name" -DNANDMOD_WERROR=ON "$@" >"build/$name.configure.log" 2>&1 ||
    { cat "build/$name.configure.log"; return 1; }
  cmake --build "build/$name" -j "$jobs" >"build/$name.build.log" 2>&1 || { tail -n 60 "build/$name.build.log"; return 1; }
  ctest --test-dir "build/$name" -j "$ctest_jobs" --resource-spec-file "$resource_file" --output-on-failure \
    ${ctest_extra[@]+"${ctest_extra[@]}"}
}

timed pc configure_and_test pc -DCMAKE_BUILD_TYPE=RelWithDebInfo || status=1
# A Release build, the build type a user is most likely to make (here too
# with warnings as errors, so that no build type warns), with its tests but
# the per-scheme conformance entries (label conformance): the step above ran
# those, and the Release build shares their code paths.
ctest_extra=(-LE conformance)
timed release configure_and_test release -DCMAKE_BUILD_TYPE=Release || status=1
ctest_extra=()
timed sanitize configure_and_test sanitize -DCMAKE_BUILD_TYPE=Debug -DNANDMOD_SANITIZE=ON -DCMAKE_CXX_FLAGS=-O1 || status=1
timed ppc configure_and_test ppc -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/powerpc-linux-gnu.cmake" || status=1

# The step sets status=1 on failure; it starts from 0 to tell its own.
step_start=$SECONDS status_before=$status status=0
echo "=== fuzz (short bounded runs of the scheme and whole-job fuzz targets, clang with libFuzzer)"
# The whole-job target is built for a smaller part of the device's family
# (64 blocks), so that a job takes milliseconds (docs/fuzzing.md).
fuzz_build() {  # folder, target, extra cmake arguments
  local dir=$1 target=$2; shift 2
  CC=clang CXX=clang++ cmake -S "$root" -B "build/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNANDMOD_FUZZ=ON -DNANDMOD_WERROR=ON "$@" \
      >"build/$dir.configure.log" 2>&1 &&
    cmake --build "build/$dir" -j "$jobs" --target "$target" >"build/$dir.build.log" 2>&1 ||
    { tail -n 60 "build/$dir.build.log" 2>/dev/null || cat "build/$dir.configure.log"; return 1; }
}
if fuzz_build fuzz scheme_fuzz && fuzz_build fuzz-job job_fuzz -DNANDMOD_DEVICE_BLOCKS=64; then
  # The two runs side by side, each a bounded minute.
  ctest --test-dir build/fuzz -R '^scheme_fuzz$' --resource-spec-file "$resource_file" --output-on-failure &
  scheme_run=$!
  ctest --test-dir build/fuzz-job -R '^job_fuzz$' --resource-spec-file "$resource_file" --output-on-failure ||
    status=1
  wait $scheme_run || status=1
else
  status=1
fi

note_time fuzz "$step_start" $status
status=$((status | status_before))

# The step sets status=1 on failure; it starts from 0 to tell its own.
step_start=$SECONDS status_before=$status status=0
echo "=== board (module only, real register access)"
if cmake -S "$root" -B build/board -DCMAKE_BUILD_TYPE=Release -DNANDMOD_BOARD=ON -DNANDMOD_WERROR=ON \
     -DCMAKE_TOOLCHAIN_FILE="$root/cmake/powerpc-linux-gnu.cmake" >build/board.configure.log 2>&1 &&
   cmake --build build/board -j "$jobs" >build/board.build.log 2>&1; then
  echo "board build: ok"
else
  tail -n 60 build/board.build.log 2>/dev/null || cat build/board.configure.log
  status=1
fi

note_time board "$step_start" $status
status=$((status | status_before))

echo "=== main job (scripts/run-job.sh, as the README gives it)"
if timed main-job scripts/run-job.sh; then echo "main job: ok"; else status=1; fi

echo "=== time per step"
printf '%s\n' "${times[@]}"
if [ $status -eq 0 ]; then echo "all configurations passed"; else echo "FAILED"; fi
exit $status
