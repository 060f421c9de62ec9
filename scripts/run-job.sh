#!/usr/bin/env bash
# Builds the job host and runs one programming job on the simulated
# programmer. With no arguments: the embedded default image on four sockets,
# erase, blank check, program and verify; results in out/job.
# Any arguments are passed to nandjob (see README).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --job
mkdir -p build
cmake -S . -B build/job -DCMAKE_BUILD_TYPE=Release >build/job.configure.log 2>&1 || { cat build/job.configure.log; exit 1; }
cmake --build build/job -j "$(nproc)" --target nandjob >build/job.build.log 2>&1 || { tail -n 60 build/job.build.log; exit 1; }
if [ $# -eq 0 ]; then set -- --out out/job; fi
exec build/job/nandjob "$@"
