#!/usr/bin/env bash
# Builds the module and runs every test three ways: on this PC (warnings as
# errors), on this PC with AddressSanitizer and UndefinedBehaviorSanitizer,
# and as 32-bit big-endian PowerPC under qemu-ppc; runs the scheme fuzz target
# for a short bounded time; then compiles the module once for the controller
# board (real register access, no simulator).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh

jobs=$(nproc)
status=0

configure_and_test() {
  local name=$1; shift
  echo "=== $name"
  cmake -S "$root" -B "build/$name" "$@" >"build/$name.configure.log" 2>&1 || { cat "build/$name.configure.log"; return 1; }
  cmake --build "build/$name" -j "$jobs" >"build/$name.build.log" 2>&1 || { tail -n 60 "build/$name.build.log"; return 1; }
  ctest --test-dir "build/$name" -j "$jobs" --output-on-failure
}

mkdir -p build
configure_and_test pc -DCMAKE_BUILD_TYPE=RelWithDebInfo || status=1
configure_and_test sanitize -DCMAKE_BUILD_TYPE=Debug -DNANDMOD_SANITIZE=ON -DCMAKE_CXX_FLAGS=-O1 || status=1
configure_and_test ppc -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/powerpc-linux-gnu.cmake" || status=1

echo "=== fuzz (short bounded runs of the scheme and whole-job fuzz targets, clang with libFuzzer)"
if CC=clang CXX=clang++ cmake -S "$root" -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNANDMOD_FUZZ=ON \
     >build/fuzz.configure.log 2>&1 &&
   cmake --build build/fuzz -j "$jobs" --target scheme_fuzz job_fuzz >build/fuzz.build.log 2>&1; then
  ctest --test-dir build/fuzz -R '^(scheme|job)_fuzz$' -j 2 --output-on-failure || status=1
else
  tail -n 60 build/fuzz.build.log 2>/dev/null || cat build/fuzz.configure.log
  status=1
fi

echo "=== board (module only, real register access)"
if cmake -S "$root" -B build/board -DCMAKE_BUILD_TYPE=Release -DNANDMOD_BOARD=ON \
     -DCMAKE_TOOLCHAIN_FILE="$root/cmake/powerpc-linux-gnu.cmake" >build/board.configure.log 2>&1 &&
   cmake --build build/board -j "$jobs" >build/board.build.log 2>&1; then
  echo "board build: ok"
else
  tail -n 60 build/board.build.log 2>/dev/null || cat build/board.configure.log
  status=1
fi

if [ $status -eq 0 ]; then echo "all configurations passed"; else echo "FAILED"; fi
exit $status
