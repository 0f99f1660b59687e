#!/usr/bin/env bash
# Builds and runs every test: installs what is missing (Debian packages), then
# the native suites with warnings as errors, the same suites under the
# address and undefined-behaviour sanitizers, each fuzzer for a short while,
# the format and clang-tidy checks, and the cross-platform suites (Linux
# aarch64, i686 and PowerPC under qemu, Windows x64 under Wine, the 32-bit
# Windows program under 32-bit Wine on qemu-i386). Stops at the first stage
# that fails.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${SPHERE_FUZZ_SECONDS:-45}
stages=0
stage() {
  printf '\n=== %s\n' "$1"
  shift
  "$@"
  stages=$((stages + 1))
}

stage "install missing packages" tools/install-deps.sh
stage "native build, warnings as errors" \
  bash -c 'cmake --preset dev && cmake --build --preset dev'
stage "native tests" ctest --preset dev
stage "number text identity with a base commit, 20000 cases a group" tools/compare-number-text.sh 20000
stage "sanitizers" tools/check-sanitizers.sh
stage "fuzzers, ${fuzz_seconds} s each" tools/run-fuzzers.sh "$fuzz_seconds"
stage "format and clang-tidy" tools/check-style.sh build
stage "other targets: Linux aarch64, i686, PowerPC; Windows x64, 32-bit Windows" \
  tools/cross-test.sh
stage "packages: .deb for x86-64 and aarch64, Windows zips and installers; built twice and compared" \
  tools/check-packages.sh

printf '\ntest-all: %d passed, 0 failed\n' "$stages"
