# shellcheck shell=bash
# What the cross scripts (tools/cross/linux.sh, tools/cross/windows.sh)
# share, sourced by each from the top of the sources:
#
#   step TEXT           a heading in the log
#   preset_dir NAME     the build folder of the preset NAME (CMakePresets.json)
#   build_preset NAME LABEL
#                       configures and builds the preset NAME, under a
#                       heading that names LABEL and the preset's folder
#   native_e2e          the native end-to-end suite ($e2e), which runs every
#                       target's binary, the native program ($native_exe) and
#                       the worked example's printer ($known_run, exported as
#                       SPHERE_KNOWN_RUN), built in SPHERE_NATIVE_BUILD
#                       (default build/) when missing
#   failed+=(WHAT)      a failed check; finish NAME STARTED prints the
#                       script's time and its failures and gives its status
root=$PWD
jobs=-j2
failed=()

step() { printf '\n== %s\n' "$*"; }

preset_dir() { cmake -DPRESET="$1" -P "$root/tools/cross/preset-dir.cmake"; }

build_preset() {
  step "$2 build ($(preset_dir "$1"), the \"$1\" preset)"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
}

native_e2e() {
  local native=${SPHERE_NATIVE_BUILD:-build}
  step "native end-to-end suite ($native)"
  case $native in /*) ;; *) native=$root/$native ;; esac
  e2e=$native/tests/e2e/e2e_test
  native_exe=$native/sphere
  if [ ! -x "$e2e" ]; then
    cmake -S . -B "$native" -DSPHERE_WERROR=ON -DSPHERE_TESTS=ON
    cmake --build "$native" "$jobs" --target e2e_test
  fi
  # The native program itself, which the comparison with it runs.
  [ -x "$native_exe" ] || cmake --build "$native" "$jobs" --target sphere
  # The worked example from the table of known runs, for the runs on a
  # terminal and of the installed program.
  known_run=$native/tests/known_run
  [ -x "$known_run" ] || cmake --build "$native" "$jobs" --target known_run
  export SPHERE_KNOWN_RUN=$known_run
}

finish() {
  echo
  echo "$1: $(($(date +%s) - $2)) s"
  if [ ${#failed[@]} -gt 0 ]; then
    printf '%s: FAILED: %s\n' "$1" "${failed[@]}"
    return 1
  fi
  echo "$1: all passed"
}
