#!/usr/bin/env bash
# The Linux targets, each built with its preset (CMakePresets.json, which
# names its folder) and run under QEMU:
#
#   aarch64   Linux aarch64 under qemu-aarch64: unit, reference and
#             differential tests, the package tests, the end-to-end suite
#   i686      Linux i686 under qemu-i386: the same but the package tests,
#             and the comparison of the arithmetic with the x87 unit (long
#             double is the x87 format)
#   ppc       Linux PowerPC (32-bit, big-endian) under qemu-ppc: unit,
#             reference and differential tests, the end-to-end suite
#
# For each: GoogleTest (without GoogleMock, which no test uses) built for it
# from /usr/src/googletest (Debian's libgtest-dev holds the host's libraries
# only) into the preset's
# googletest-target/, the program and its tests, the tests under QEMU
# through CTest, then the native end-to-end suite against the target's
# binary. Each target's time is printed at its end.
#
# Usage: tools/cross/linux.sh [aarch64|i686|ppc...]   (default: all three)
# Run by tools/cross-test.sh; installs nothing (tools/install-cross.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/cross/common.sh
. tools/cross/common.sh

# linux_target NAME TOOLCHAIN QEMU SYSROOT PACKAGED
# NAME is the target's preset; PACKAGED is "yes" for a target that
# tools/package.sh makes a package for: the package tests run only there.
linux_target() {
  local name=$1 toolchain=$root/cmake/toolchains/$2 qemu=$3 sysroot=$4 packaged=$5
  local started dir
  started=$(date +%s)
  dir=$(preset_dir "$name")
  step "GoogleTest for $name ($dir/googletest-target)"
  local gtest_prefix=$dir/googletest-target
  if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$dir/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_GMOCK=OFF \
      >/dev/null
    cmake --build "$dir/googletest" "$jobs" >/dev/null
    cmake --install "$dir/googletest" >/dev/null
  fi

  build_preset "$name" "Linux $name"

  step "$name unit, reference and differential tests under $qemu"
  # Every area of tests but the end-to-end one, which runs natively below.
  local area
  for area in "$dir"/tests/*/; do
    [ -f "$area/CTestTestfile.cmake" ] || continue
    [ "$(basename "$area")" = e2e ] && continue
    [ "$(basename "$area")" = package ] && [ "$packaged" != yes ] && continue
    ctest --test-dir "$area" --output-on-failure "$jobs" || failed+=("$name tests in $area")
  done

  step "end-to-end suite against the $name binary under $qemu"
  SPHERE_BINARY=$dir/sphere SPHERE_RUNNER="$qemu -L $sysroot" SPHERE_MODULE=sphere \
    "$e2e" || failed+=("end-to-end, $name")
  echo "$name: $(($(date +%s) - started)) s"
}

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(aarch64 i686 ppc)
started=$(date +%s)
native_e2e
for target in "${targets[@]}"; do
  case $target in
    aarch64) linux_target aarch64 aarch64-linux-gnu.cmake qemu-aarch64 /usr/aarch64-linux-gnu yes ;;
    i686) linux_target i686 i686-linux-gnu.cmake qemu-i386 /usr/i686-linux-gnu no ;;
    ppc) linux_target ppc powerpc-linux-gnu.cmake qemu-ppc /usr/powerpc-linux-gnu no ;;
    *)
      echo "cross/linux: unknown target $target (aarch64, i686, ppc)" >&2
      exit 2
      ;;
  esac
done
finish "cross/linux ${targets[*]}" "$started"
