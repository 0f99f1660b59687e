#!/usr/bin/env bash
# Builds the program for every other target and proves it there:
#
#   aarch64   Linux aarch64 under qemu-aarch64: unit, reference and
#             differential tests, the end-to-end suite
#   i686      Linux i686 under qemu-i386: the same, and the comparison of the
#             arithmetic with the x87 unit (long double is the x87 format)
#   ppc       Linux PowerPC (32-bit, big-endian) under qemu-ppc: unit,
#             reference and differential tests, the end-to-end suite
#   win64     Windows x64 under Wine: the end-to-end suite, the platform
#             services against real handles and on odd pipes, a run on a
#             terminal (tmux) as a person at a console window sees it, and
#             a run under winedbg, where a failure goes to the debugger
#   win32     the 32-bit Windows console program: its headers checked
#             (PE32, i386, console subsystem, KERNEL32 and msvcrt only),
#             then run under 32-bit Wine, whose 32-bit x86 processes the
#             kernel hands to qemu-i386 (tools/install-cross.sh registers
#             that): the end-to-end suite, the known runs and a seeded
#             sample of inputs compared with the native program, the
#             platform services and odd pipes, the run on a terminal and
#             the run under winedbg
#
# Usage: tools/cross-test.sh [target...]   (default: all of them)
#
# Installs nothing: tools/install-cross.sh does that. The native end-to-end
# suite, which runs every binary, comes from the native build
# (SPHERE_NATIVE_BUILD, default build/); it is built there when it is
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

native=${SPHERE_NATIVE_BUILD:-build}
jobs=-j2
# The size of the seeded sample the 32-bit Windows program is compared with
# the native one on, and how many of its runs are under way at once (each
# run under Wine and QEMU takes about half a second, most of it the
# emulated start of Wine's own libraries).
win32_sample=${SPHERE_WIN32_SAMPLE:-2000}
win32_jobs=${SPHERE_WIN32_JOBS:-4}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(aarch64 i686 ppc win64 win32)

step() { printf '\n== %s\n' "$*"; }
failed=()
stage_started=$(date +%s)

step "native end-to-end suite ($native)"
e2e=$native/tests/e2e/e2e_test
if [ ! -x "$e2e" ]; then
  cmake -S . -B "$native" -DSPHERE_WERROR=ON -DSPHERE_TESTS=ON
  cmake --build "$native" "$jobs" --target e2e_test
fi
# The native program itself, which the comparison with it runs.
[ -x "$native/sphere" ] || cmake --build "$native" "$jobs" --target sphere

# A Linux target: GoogleTest built for it from /usr/src/googletest (Debian's
# libgtest-dev holds the host's libraries only), the program and its tests,
# the tests under QEMU through CTest, then the end-to-end suite against the
# target's binary.
# linux_target NAME BUILD-DIR TOOLCHAIN QEMU SYSROOT PACKAGED
# NAME is also the target's preset (CMakePresets.json), whose folder is
# BUILD-DIR and whose GoogleTest is the one built here.
# PACKAGED is "yes" for a target tools/package.sh makes a package for: the
# package tests run only there.
linux_target() {
  local name=$1 dir=$2 toolchain=$root/cmake/toolchains/$3 qemu=$4 sysroot=$5 packaged=$6
  local started
  started=$(date +%s)
  step "GoogleTest for $name ($dir/googletest-target)"
  local gtest_prefix=$root/$dir/googletest-target
  if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$dir/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >/dev/null
    cmake --build "$dir/googletest" "$jobs" >/dev/null
    cmake --install "$dir/googletest" >/dev/null
  fi

  step "Linux $name build ($dir, the \"$name\" preset)"
  cmake --preset "$name" >/dev/null
  cmake --build --preset "$name"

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
  SPHERE_BINARY=$root/$dir/sphere SPHERE_RUNNER="$qemu -L $sysroot" SPHERE_MODULE=sphere \
    "$e2e" || failed+=("end-to-end, $name")
  echo "$name: $(($(date +%s) - started)) s"
}

# Wine, set up once for each Windows stage: a fresh prefix of the stage's
# kind (WINEARCH) and a temporary folder of its own (Wine keeps its server
# socket there), no display, no debug output, and no offer to install Mono
# or Gecko. Every program is started through the stage's loader ($wine):
# with 32-bit Wine installed, Debian's /usr/bin/wine prefers the 32-bit
# loader even for 64-bit programs. The Wine server (the 64-bit one for
# both kinds) is started first, persistent and with its output going
# nowhere: started by a run, it would inherit that run's pipes and keep
# them open for seconds after the program has ended. The prefix's services
# are started before the tests the same way, so that none of them is
# started by a run and writes into its standard error.
wine_home=
wine=
wine_tmp=${TMPDIR:-/tmp}  # where each stage's Wine folder goes (TMPDIR is then its own)
export WINESERVER=/usr/lib/wine/wineserver64
stop_wine() {
  [ -n "$wine_home" ] || return 0
  tmux -L "sphere-console-$$" kill-server >/dev/null 2>&1 || true
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
  rm -rf "$wine_home"
  wine_home=
}
trap stop_wine EXIT
# start_wine ARCH LOADER   (win64 /usr/lib/wine/wine64, win32 /usr/lib/wine/wine)
start_wine() {
  stop_wine
  wine_home=$(mktemp -d "$wine_tmp/sphere-wine.XXXXXX")
  mkdir "$wine_home/tmp" "$wine_home/prefix"
  export WINEPREFIX=$wine_home/prefix TMPDIR=$wine_home/tmp WINEARCH=$1 WINELOADER=$2
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  wine=$2
  local started
  started=$(date +%s)
  "$WINESERVER" -p </dev/null >/dev/null 2>&1
  "$wine" wineboot --init </dev/null >/dev/null 2>&1
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1
  echo "Wine prefix ($1) ready in $(($(date +%s) - started)) s"
}

# The screen of the tmux session as text, without trailing blanks.
screen() { tmux -L "sphere-console-$$" capture-pane -p -t console | sed 's/[[:space:]]*$//'; }
# Waits up to 60 s for the screen to hold the line $1 (a fixed string).
wait_for_line() {
  local i
  for ((i = 0; i < 600; i++)); do
    screen | grep -qxF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}

# The program on a terminal under Wine, typed at as a person types: the
# prompt shows before anything is typed, the three lines after "5" and
# Enter, and the program waits for the second Enter before it ends with
# exit code 0. The screen's text is compared (Wine adds cursor codes of its
# own to the bytes).
console_run() {
  local exe=$1 status=$wine_home/console-status
  local tmux_cmd=(tmux -L "sphere-console-$$")
  "${tmux_cmd[@]}" -f /dev/null new-session -d -s console -x 80 -y 24 \
    "'$wine' '$exe'; echo \$? >'$status'; sleep 600"
  local ok=1
  if ! wait_for_line "zadejte r:"; then
    echo "console: no prompt on the screen"
    ok=0
  fi
  "${tmux_cmd[@]}" send-keys -t console 5 Enter
  if ! wait_for_line "povrch je 314.16"; then
    echo "console: no result lines after 5 and Enter"
    ok=0
  fi
  sleep 2
  if [ -e "$status" ]; then
    echo "console: the program ended without waiting for the second Enter"
    ok=0
  fi
  "${tmux_cmd[@]}" send-keys -t console Enter
  local i=0
  while [ ! -s "$status" ] && [ $i -lt 300 ]; do
    sleep 0.1
    i=$((i + 1))
  done
  local expected
  expected=$(printf '%s\n' "zadejte r:5" "polomer:   5.00" "objem je:523.60" "povrch je 314.16")
  local shown
  shown=$(screen | sed '/^$/d')
  if [ "$shown" != "$expected" ]; then
    echo "console: the screen shows:"
    printf '%s\n' "$shown"
    echo "console: expected:"
    printf '%s\n' "$expected"
    ok=0
  fi
  if [ "$(cat "$status" 2>/dev/null)" != 0 ]; then
    echo "console: exit code '$(cat "$status" 2>/dev/null)', expected 0"
    ok=0
  fi
  "${tmux_cmd[@]}" kill-server >/dev/null 2>&1 || true
  [ "$ok" = 1 ] && echo "console: prompt, three lines, waited for Enter, exit code 0"
  [ "$ok" = 1 ]
}

# The program under winedbg: a failure that nothing handles is offered to
# the system's filter, which under a debugger lets the search go on, so the
# failure is raised on with the program's own code and reaches the debugger
# as an unhandled exception, and the process ends. (The debugger gives the
# program standard handles of its own, so the failure met is that of the
# first statement's I/O.)
debugger_run() {
  local exe=$1 commands=$wine_home/debugger-commands out=$wine_home/debugger-out
  printf 'cont\ncont\ncont\nquit\n' >"$commands"
  timeout 120 "$wine" winedbg --file "$commands" "$exe" </dev/null >"$out" 2>&1 || true
  if grep -q '^Unhandled exception: 0xe0535048 ' "$out" && grep -q 'has terminated' "$out"; then
    echo "debugger: the failure reached it as exception E0535048h, and the process ended"
    return 0
  fi
  echo "debugger: the failure did not reach it as expected:"
  grep -a -E 'exception|terminated' "$out" || true
  return 1
}

# The Windows platform layer under Wine, with the two programs a Windows
# build makes beside sphere.exe: the platform services against real handles,
# and the program on message-mode and no-wait pipes that a parent builds.
# Each Windows stage calls it with its build folder, its Wine command and its
# name.
windows_platform_cases() {
  local dir=$1 name=$2
  step "$name platform services against real handles under Wine"
  "$wine" "$dir/platform_contract_test.exe" </dev/null || failed+=("platform contract, $name")
  step "$name program on message-mode and no-wait pipes under Wine"
  "$wine" "$dir/windows_pipes_test.exe" </dev/null || failed+=("Windows pipes, $name")
}

win64_target() {
  local dir=build-win64 started
  started=$(date +%s)
  step "Windows x64 build ($dir, the \"win64\" preset)"
  cmake --preset win64 >/dev/null
  cmake --build --preset win64

  step "end-to-end suite against the Windows x64 binary under Wine"
  start_wine win64 /usr/lib/wine/wine64
  windows_suites "Windows x64" "$root/$dir/sphere.exe"

  step "Windows x64 binary under the Wine debugger"
  debugger_run "$root/$dir/sphere.exe" || failed+=("debugger, Windows x64")
  stop_wine
  echo "win64: $(($(date +%s) - started)) s"
}

# What runs against a Windows binary in the stage's prefix: the end-to-end
# suite (with SPHERE_NATIVE_BINARY in the environment also the comparison
# with the native program), then the run on a terminal.
# windows_suites NAME EXE
windows_suites() {
  local name=$1 exe=$2 started
  started=$(date +%s)
  SPHERE_PLATFORM=windows SPHERE_BINARY=$exe SPHERE_RUNNER=$wine SPHERE_MODULE=sphere.exe \
    "$e2e" || failed+=("end-to-end, $name")
  echo "end-to-end suite: $(($(date +%s) - started)) s"

  windows_platform_cases "$(dirname "$exe")" "$name"

  step "$name binary under Wine on a terminal"
  console_run "$exe" || failed+=("console, $name")
}

win32_target() {
  local dir=build-win32 started
  started=$(date +%s)
  step "32-bit Windows build ($dir, the \"win32\" preset)"
  cmake --preset win32 >/dev/null
  cmake --build --preset win32

  step "32-bit Windows program's headers"
  local objdump headers
  objdump=$(command -v i686-w64-mingw32-objdump || command -v x86_64-w64-mingw32-objdump)
  headers=$("$objdump" -p "$dir/sphere.exe")
  local ok=1
  grep -q 'file format pei-i386' <<<"$headers" || { echo "not an i386 PE file"; ok=0; }
  grep -qP '^Magic\s+010b\s+\(PE32\)' <<<"$headers" || { echo "not PE32"; ok=0; }
  grep -qP '^Subsystem\s+00000003\s+\(Windows CUI\)' <<<"$headers" ||
    { echo "not a console program"; ok=0; }
  local imports
  imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | sort | tr '\n' ' ')
  [ "$imports" = "KERNEL32.dll msvcrt.dll " ] || { echo "imports: $imports"; ok=0; }
  if [ "$ok" = 1 ]; then
    echo "PE32 i386, console subsystem, imports: $imports"
  else
    failed+=("32-bit Windows headers")
  fi

  step "32-bit Wine: the hand-off of i386 programs to QEMU"
  local version
  if ! version=$(timeout 120 /usr/lib/wine/wine --version 2>&1); then
    echo "the 32-bit Wine loader does not start: $version"
    echo "(tools/install-cross.sh installs wine32 and registers qemu-i386 for i386 programs)"
    failed+=("32-bit Wine does not start")
    return
  fi
  grep -h '^interpreter' /proc/sys/fs/binfmt_misc/sphere-qemu-i386 2>/dev/null || true
  echo "$version"

  step "end-to-end suite against the 32-bit Windows binary under 32-bit Wine"
  start_wine win32 /usr/lib/wine/wine
  SPHERE_NATIVE_BINARY=$root/$native/sphere SPHERE_SAMPLE_RADII=$win32_sample \
    SPHERE_SAMPLE_JOBS=$win32_jobs windows_suites "32-bit Windows" "$root/$dir/sphere.exe"

  step "32-bit Windows binary under the Wine debugger"
  debugger_run "$root/$dir/sphere.exe" || failed+=("debugger, 32-bit Windows")
  stop_wine
  echo "win32: $(($(date +%s) - started)) s"
}

for target in "${targets[@]}"; do
  case $target in
    aarch64) linux_target aarch64 build-aarch64 aarch64-linux-gnu.cmake qemu-aarch64 \
      /usr/aarch64-linux-gnu yes ;;
    i686) linux_target i686 build-i686 i686-linux-gnu.cmake qemu-i386 /usr/i686-linux-gnu no ;;
    ppc) linux_target ppc build-ppc powerpc-linux-gnu.cmake qemu-ppc /usr/powerpc-linux-gnu no ;;
    win64) win64_target ;;
    win32) win32_target ;;
    *)
      echo "cross-test: unknown target $target (aarch64, i686, ppc, win64, win32)" >&2
      exit 2
      ;;
  esac
done

echo
echo "cross-test: ${targets[*]} in $(($(date +%s) - stage_started)) s"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'cross-test: FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "cross-test: all passed"
