#!/usr/bin/env bash
# Builds the program for Windows x64 and for Linux aarch64 and runs the
# native end-to-end suite against both binaries, the .exe under Wine and the
# aarch64 one under QEMU, then the aarch64 unit tests under QEMU. Installs
# nothing: tools/install-cross.sh does that.
#
# The native suite comes from the native build (SPHERE_NATIVE_BUILD, default
# build/); it is built there when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

native=${SPHERE_NATIVE_BUILD:-build}
win=build-win64
arm=build-aarch64
jobs=-j2
qemu_runner="qemu-aarch64 -L /usr/aarch64-linux-gnu"

step() { printf '\n== %s\n' "$*"; }

step "native end-to-end suite ($native)"
e2e=$native/tests/e2e/e2e_test
if [ ! -x "$e2e" ]; then
  cmake -S . -B "$native" -DSPHERE_WERROR=ON
  cmake --build "$native" "$jobs" --target e2e_test
fi

step "Windows x64 build ($win)"
cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DSPHERE_WERROR=ON -DSPHERE_TESTS=OFF
cmake --build "$win" "$jobs"

step "GoogleTest for aarch64 ($arm/googletest-target)"
gtest_prefix=$root/$arm/googletest-target
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$arm/googletest" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_prefix"
  cmake --build "$arm/googletest" "$jobs"
  cmake --install "$arm/googletest"
fi

step "Linux aarch64 build ($arm)"
cmake -S . -B "$arm" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" \
  -DSPHERE_TARGET_PREFIX="$gtest_prefix" -DSPHERE_WERROR=ON
cmake --build "$arm" "$jobs"

failed=()

step "aarch64 unit tests under QEMU"
# Every area of tests but the end-to-end one, which runs natively below.
for area in "$arm"/tests/*/; do
  [ -f "$area/CTestTestfile.cmake" ] || continue
  [ "$(basename "$area")" = e2e ] && continue
  ctest --test-dir "$area" --output-on-failure "$jobs" || failed+=("aarch64 unit tests in $area")
done

step "end-to-end suite against the aarch64 binary under QEMU"
SPHERE_BINARY=$root/$arm/sphere SPHERE_RUNNER=$qemu_runner SPHERE_MODULE=sphere \
  "$e2e" || failed+=("end-to-end, aarch64")

step "end-to-end suite against the Windows binary under Wine"
# A prefix and a temporary folder of its own (Wine keeps its server socket
# there), no display, no debug output, and no offer to install Mono or Gecko.
# The Wine server is started first with its output going nowhere: started by
# a run, it would inherit that run's pipes and keep them open for seconds
# after the program has ended.
wine_home=$(mktemp -d "${TMPDIR:-/tmp}/sphere-wine.XXXXXX")
mkdir "$wine_home/tmp" "$wine_home/prefix"
export WINEPREFIX=$wine_home/prefix TMPDIR=$wine_home/tmp
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$wine_home"
}
trap stop_wine EXIT
started=$(date +%s)
wineserver -p </dev/null >/dev/null 2>&1
wineboot --init </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
echo "Wine prefix ready in $(($(date +%s) - started)) s"
SPHERE_PLATFORM=windows SPHERE_BINARY=$root/$win/sphere.exe SPHERE_RUNNER=wine \
  SPHERE_MODULE=sphere.exe "$e2e" || failed+=("end-to-end, Windows")

if [ ${#failed[@]} -gt 0 ]; then
  printf '\ncross-test: FAILED: %s\n' "${failed[@]}"
  exit 1
fi
printf '\ncross-test: all passed\n'
