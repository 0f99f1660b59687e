#!/usr/bin/env bash
# Builds the program for every other target of the table (cmake/targets.txt)
# and proves it there, one small script for each kind of target (their
# headers list what each runs):
#
#   tools/cross/linux.sh     the Linux targets: built with their presets,
#                            their tests under QEMU, the end-to-end suite
#                            against each binary, their packages
#   tools/cross/windows.sh   the Windows targets: built with their presets, run under
#                            Wine (64-bit, and 32-bit on qemu-i386): the
#                            end-to-end suite, the platform services, odd
#                            pipes, a terminal, the debugger, the installers
#
# Each Windows stage has a Wine session of its own (tools/cross/wine-session.sh:
# start, prefix, stop), which the installer tests share. The build folders
# are those of the presets (CMakePresets.json, tools/cross/preset-dir.cmake).
# Each stage prints its time at its end, and this script the whole time.
#
# Usage: tools/cross-test.sh [target...]   (default: all of them)
#
# Installs nothing: tools/install-cross.sh does that. The native end-to-end
# suite, which runs every binary, comes from the native build
# (SPHERE_NATIVE_BUILD, default build/); it is built there when it is
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/targets.sh
. tools/targets.sh

targets=("$@")
known=$(targets system=linux; targets system=windows)
[ ${#targets[@]} -gt 0 ] || mapfile -t targets <<<"$known"
linux=() windows=()
for target in "${targets[@]}"; do
  case $(target_field "$target" system 2>/dev/null) in
    linux) linux+=("$target") ;;
    windows) windows+=("$target") ;;
    *)
      echo "cross-test: unknown target $target (${known//$'\n'/ })" >&2
      exit 2
      ;;
  esac
done

started=$(date +%s)
failed=()
if [ ${#linux[@]} -gt 0 ]; then
  tools/cross/linux.sh "${linux[@]}" || failed+=("Linux: ${linux[*]}")
fi
if [ ${#windows[@]} -gt 0 ]; then
  tools/cross/windows.sh "${windows[@]}" || failed+=("Windows: ${windows[*]}")
fi

echo
echo "cross-test: ${targets[*]} in $(($(date +%s) - started)) s"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'cross-test: FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "cross-test: all passed"
