#!/usr/bin/env bash
# Builds and runs every test, one stage after another, stopping at the first
# that fails, and prints each stage's time at its end:
#   1. installs what the native stages need (Debian packages) when it is
#      missing, brings forward every upgrade of an installed package that
#      the cross tools' install would make, records the installed packages'
#      versions, then starts the install of the cross tools, which goes on
#      beside stages 2 to 7 (its log is shown at stage 8) and so installs
#      only new packages, changing none that a build uses;
#   2. the native build with warnings as errors (the program, every test
#      program, the timed benchmarks compiled but not run);
#   3. the native suites (unit, reference, differential, end-to-end, the
#      layering, the build without GoogleTest, the instruction counts);
#   4. the identity of the number text with a base commit;
#   5. the same suites under the address and undefined-behaviour sanitizers;
#   6. each fuzzer for a short while;
#   7. the format, clang-tidy and shellcheck checks;
#   8. waits for the cross tools' install;
#   9. the other targets of cmake/targets.txt (the Linux ones under qemu, Windows
#      x64 under Wine and its installer, the 32-bit Windows program under
#      32-bit Wine on qemu-i386 and its installer);
#  10. the packages, from the builds of the stages before; those of x86-64,
#      aarch64 and Windows built again and compared byte for byte, once the
#      installed packages are shown to be those the first builds used.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${SPHERE_FUZZ_SECONDS:-45}
stages=0
stage() {
  local started=$SECONDS
  printf '\n=== %s\n' "$1"
  shift
  "$@"
  stages=$((stages + 1))
  printf '=== stage %d took %d s (%d s in all)\n' "$stages" $((SECONDS - started)) "$SECONDS"
}

# The versions the builds use, recorded before the first compile.
versions=build/package-versions.txt
stage "install missing packages for the native stages, and the cross install's upgrades" \
  bash -c "tools/install-deps.sh --native && tools/install-cross.sh --upgrades &&
    mkdir -p build && tools/package-versions.sh record $versions"

# The cross tools come from the network and the package manager, the native
# stages use the processor: on a fresh machine the two overlap. Should a
# stage fail meanwhile, the install is waited for, never cut short.
cross_log=$(mktemp)
tools/install-cross.sh >"$cross_log" 2>&1 &
cross_install=$!
trap 'wait "$cross_install" 2>/dev/null || true; rm -f "$cross_log"' EXIT
cross_tools() {
  local status=0
  wait "$cross_install" || status=$?
  cat "$cross_log"
  return "$status"
}

stage "native build, warnings as errors, the benchmarks compiled" \
  bash -c 'cmake --preset dev && cmake --build --preset dev'
stage "native tests" ctest --preset dev
stage "number text identity with a base commit, 20000 cases a group" tools/compare-number-text.sh 20000
stage "sanitizers" tools/check-sanitizers.sh
stage "fuzzers, ${fuzz_seconds} s each" tools/run-fuzzers.sh "$fuzz_seconds"
stage "format and clang-tidy" tools/check-style.sh build
stage "the cross tools, installed beside the native stages" cross_tools
stage "other targets (cmake/targets.txt): the Linux ones under qemu; Windows x64, 32-bit Windows" \
  tools/cross-test.sh
stage "packages: a .deb for each Linux target, Windows zips and installers, from the targets' builds; x86-64, aarch64 and Windows built again and compared" \
  bash -c "tools/package-versions.sh check $versions && tools/check-packages.sh"

printf '\ntest-all: %d passed, 0 failed\n' "$stages"
