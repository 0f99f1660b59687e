#!/usr/bin/env bash
# The Windows targets, each built with its preset (CMakePresets.json, which
# names its folder) and run under Wine in a session of its own
# (tools/cross/wine-session.sh: a fresh prefix, one Wine server for all of
# the stage's runs):
#
#   win64   Windows x64 under Wine: the end-to-end suite, the platform
#           services against real handles and on odd pipes, the
#           arithmetic against the exact model (exact_model_check), a run on a
#           terminal (tmux) as a person at a console window sees it, a run
#           under winedbg, where a failure goes to the debugger; then the
#           installer (sphere-<version>-win64.msi, from the package target):
#           silent install, the files, PATH and the Start-menu entry, sphere
#           run from PATH in a new cmd, the upgrade to a newer version and
#           the refused downgrade, silent removal
#           (tests/package/check_windows_msi.sh ... upgrade)
#   win32   the 32-bit Windows console program: its headers checked (PE32,
#           i386, console subsystem, KERNEL32 and msvcrt only), then run
#           under 32-bit Wine, whose 32-bit x86 processes the kernel hands
#           to qemu-i386 (tools/install-cross.sh registers that): the
#           end-to-end suite, the known runs and a seeded sample of inputs
#           compared with the native program, the platform services and odd
#           pipes, the exact model, the run on a terminal and the run under winedbg; then its
#           installer once: install, run, remove
#           (tests/package/check_windows_msi.sh ... once)
#   both        once both stages have run: the two installers side by side
#               in a fresh 64-bit prefix, as on 64-bit Windows, both orders:
#               each installed beside the other, the later one removed, the
#               other still whole (its files, Start-menu entry, entry in the
#               list of installed programs, PATH entry) and its program run
#               (tests/package/check_windows_msi.sh side-by-side)
#
# Each stage's time is printed at its end, and the installer's part of it;
# the side-by-side check prints its own.
#
# Usage: tools/cross/windows.sh [win64|win32...]   (default: both)
# Run by tools/cross-test.sh; installs nothing (tools/install-cross.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=tools/cross/common.sh
. tools/cross/common.sh
# shellcheck source=tools/cross/wine-session.sh
. tools/cross/wine-session.sh
# shellcheck source=tools/targets.sh
. tools/targets.sh

# The size of the seeded sample the 32-bit Windows program is compared with
# the native one on, and how many of its runs are under way at once (each
# run under Wine and QEMU takes about half a second, most of it the
# emulated start of Wine's own libraries). The sample is there for the
# Windows input and output paths, which every radius takes alike; the
# arithmetic and the conversions of 32-bit x86 code are proven on the Linux
# i686 target by the unit, x87-oracle, reference and differential suites. A
# sample of 2,000 never found what 250 would not (it never found anything),
# and cost six more minutes.
win32_sample=${SPHERE_WIN32_SAMPLE:-250}
win32_jobs=${SPHERE_WIN32_JOBS:-4}
version=$(sed -n 's/^project(sphere VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

console=sphere-console-$$  # the tmux server of the runs on a terminal
cleanup() {
  tmux -L "$console" kill-server >/dev/null 2>&1 || true
  stop_wine
}
trap cleanup EXIT

# The screen of the tmux session as text, without trailing blanks.
screen() { tmux -L "$console" capture-pane -p -t console | sed 's/[[:space:]]*$//'; }
# Runs the command given until it succeeds, every 0.1 s for up to 60 s.
wait_until() {
  local i
  for ((i = 0; i < 600; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# Whether the screen holds the line $1 (a fixed string).
screen_has_line() { screen | grep -qxF -- "$1"; }
# Whether the terminal $1 no longer echoes what is typed. Wine's console
# takes the terminal over (no echo, no line editing) a little after the
# prompt shows, and keys typed before that are echoed and edited by the
# terminal itself ("5" twice, Enter as "^J").
terminal_echo_off() { stty -F "$1" -a | tr ' ' '\n' | grep -qx -- -echo; }

# The program on a terminal under Wine, typed at as a person types: the
# prompt shows before anything is typed, the three lines after "5" and
# Enter, and the program waits for the second Enter before it ends with
# exit code 0. The screen's text is compared (Wine adds cursor codes of its
# own to the bytes).
console_run() {
  local exe=$1 status=$wine_home/console-status
  local tmux_cmd=(tmux -L "$console")
  "${tmux_cmd[@]}" -f /dev/null new-session -d -s console -x 80 -y 24 \
    "'$wine' '$exe'; echo \$? >'$status'; sleep 600"
  local ok=1 expected
  expected=$("$known_run" screen)
  if ! wait_until screen_has_line "$("$known_run" prompt)"; then
    echo "console: no prompt on the screen"
    ok=0
  fi
  if ! wait_until terminal_echo_off \
    "$("${tmux_cmd[@]}" display-message -p -t console '#{pane_tty}')"; then
    echo "console: the terminal still echoes what is typed 60 s after the prompt:" \
      "Wine's console never took it over"
    ok=0
  fi
  "${tmux_cmd[@]}" send-keys -t console "$("$known_run" token)" Enter
  if ! wait_until screen_has_line "$(tail -n 1 <<<"$expected")"; then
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

# The Windows platform layer under Wine, with the programs a Windows build
# makes beside sphere.exe: the platform services against real handles, the
# program on message-mode and no-wait pipes that a parent builds, and the
# arithmetic against the exact model (as the Linux targets' unit tests hold
# it).
# Each Windows stage calls it with its build folder, its Wine command and its
# name.
windows_platform_cases() {
  local dir=$1 name=$2
  step "$name platform services against real handles under Wine"
  "$wine" "$dir/platform_contract_test.exe" </dev/null || failed+=("platform contract, $name")
  step "$name program on message-mode and no-wait pipes under Wine"
  "$wine" "$dir/windows_pipes_test.exe" </dev/null || failed+=("Windows pipes, $name")
  step "$name arithmetic against the exact model under Wine"
  "$wine" "$dir/exact_model_check.exe" </dev/null || failed+=("exact model, $name")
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

win64_target() {
  local dir started
  started=$(date +%s)
  dir=$(preset_dir win64)
  build_preset win64 "Windows x64"

  step "end-to-end suite against the Windows x64 binary under Wine"
  start_wine win64 "$(target_runner win64)"
  windows_suites "Windows x64" "$dir/sphere.exe"

  step "Windows x64 binary under the Wine debugger"
  debugger_run "$dir/sphere.exe" || failed+=("debugger, Windows x64")

  step "Windows x64 installer under Wine: install, PATH, upgrade, removal"
  installer "$dir" win64 upgrade || failed+=("installer, Windows x64")
  stop_wine
  echo "win64: $(($(date +%s) - started)) s"
}

# The installer that the package target makes beside the zip, under Wine in
# the stage's session: installer DIR ARCH upgrade|once.
installer() {
  local dir=$1 arch=$2 kind=$3 started
  started=$(date +%s)
  rm -f "$dir"/sphere-*.msi
  local out
  if ! out=$(cmake --build "$dir" --target package 2>&1); then
    printf '%s\n' "$out"
    return 1
  fi
  tests/package/check_windows_msi.sh wine "$dir/sphere-$version-$arch.msi" "$version" "$kind" ||
    return 1
  echo "installer: $(($(date +%s) - started)) s"
}

win32_target() {
  local dir started
  started=$(date +%s)
  dir=$(preset_dir win32)
  build_preset win32 "32-bit Windows"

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
  local wine_version
  if ! wine_version=$(timeout 120 "$(target_runner win32)" --version 2>&1); then
    echo "the 32-bit Wine loader does not start: $wine_version"
    echo "(tools/install-cross.sh installs wine32 and registers qemu-i386 for i386 programs)"
    failed+=("32-bit Wine does not start")
    return
  fi
  grep -h '^interpreter' /proc/sys/fs/binfmt_misc/sphere-qemu-i386 2>/dev/null || true
  echo "$wine_version"

  step "end-to-end suite against the 32-bit Windows binary under 32-bit Wine"
  start_wine win32 "$(target_runner win32)"
  SPHERE_NATIVE_BINARY=$native_exe SPHERE_SAMPLE_RADII=$win32_sample \
    SPHERE_SAMPLE_JOBS=$win32_jobs windows_suites "32-bit Windows" "$dir/sphere.exe"

  step "32-bit Windows binary under the Wine debugger"
  debugger_run "$dir/sphere.exe" || failed+=("debugger, 32-bit Windows")

  step "32-bit Windows installer under 32-bit Wine: install, run, remove"
  installer "$dir" win32 once || failed+=("installer, 32-bit Windows")
  stop_wine
  echo "win32: $(($(date +%s) - started)) s"
}

# The two installers side by side in a 64-bit prefix of their own, once both
# stages have made them.
both_installers() {
  local started msi64 msi32
  started=$(date +%s)
  msi64=$(preset_dir win64)/sphere-$version-win64.msi
  msi32=$(preset_dir win32)/sphere-$version-win32.msi
  step "both Windows installers side by side under Wine, both orders: each removed beside the other"
  if [ ! -f "$msi64" ] || [ ! -f "$msi32" ]; then
    echo "both: the stages did not make both installers ($msi64, $msi32)"
    failed+=("installers side by side")
    return
  fi
  start_wine win64 "$(target_runner win64)"
  tests/package/check_windows_msi.sh side-by-side "$msi64" "$msi32" "$version" ||
    failed+=("installers side by side")
  stop_wine
  echo "both: $(($(date +%s) - started)) s"
}

# The Windows targets of the table (cmake/targets.txt); each has its stage
# above, NAME_target.
known=$(targets system=windows)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets <<<"$known"
for target in "${targets[@]}"; do
  if [ "$(target_field "$target" system 2>/dev/null)" != windows ] ||
    ! declare -F "${target}_target" >/dev/null; then
    echo "cross/windows: unknown target $target (${known//$'\n'/ })" >&2
    exit 2
  fi
done
started=$(date +%s)
native_e2e
for target in "${targets[@]}"; do
  "${target}_target"
done
if printf '%s\n' "${targets[@]}" | grep -qx win64 && printf '%s\n' "${targets[@]}" | grep -qx win32; then
  both_installers
fi
finish "cross/windows ${targets[*]}" "$started"
