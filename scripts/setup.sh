#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages, when missing.
#   scripts/setup.sh          everything (PC, sanitizer and PowerPC builds)
#   scripts/setup.sh --job    only what the job host needs
set -euo pipefail

packages_job=(cmake make g++ googletest libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev)
packages_all=("${packages_job[@]}" libbenchmark-dev g++-powerpc-linux-gnu binutils-powerpc-linux-gnu qemu-user clang libclang-rt-dev)

wanted=("${packages_all[@]}")
[ "${1:-}" = "--job" ] && wanted=("${packages_job[@]}")

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
