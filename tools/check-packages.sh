#!/usr/bin/env bash
# Gathers every package of the targets' own builds (tools/package.sh: the
# native build's and each target's preset build, which the earlier stages
# made), then has reprotest build the packages of the native build, one other
# Linux target and the Windows targets a second time, in a fresh clone of
# these sources (what tools/package.sh does on a fresh clone: each preset
# configured with the tests off), and proves the two alike, byte for byte.
# The first build is reprotest's control (--control-build); the second, its
# experiment, is made with what a distribution varies to find a build that
# depends on its surroundings varied against it:
#
#               first                     second (reprotest's experiment)
#   folders     dist/, the presets'       a clone, copied to /tmp/reprotest.*/
#   umask       022                       0002
#   time zone   UTC                       14 hours ahead of UTC (GMT-14)
#   locale      C.UTF-8                   C (LANGUAGE C:fr)
#   jobs        the stage's (2)           3
#   build       the stage's (with tests)  the program alone, the presets
#                                         configured from nothing
#   clock       the machine's             faketime, 180 to 540 days ahead
#   host name   the machine's             reprotest-capture-hostname (and the
#                                         domain name), in a UTS namespace
#   kernel      the machine's uname -r    setarch --uname-2.6 (2.6.x)
#   ASLR        on                        off (setarch -R)
#   file order  the file system's         disorderfs --shuffle-dirents
#   HOME        the user's                /nonexistent/second-build
#   PATH, env   the user's                one more folder, one more variable
#   processors  the stage's               taskset to 2 or more at random (both,
#                                         on two)
#
# Not varied: the user. reprotest runs the build as another user through
# sudo, which needs sudo installed and, in reprotest 0.7.23, a sudo that
# takes `-h localhost` to run a command (1.9.13 refuses it); and it mounts
# disorderfs as that user, which needs /dev/fuse open to every user (a
# container's is often root's alone). The file order, which a build's own
# globs and archives depend on, is kept instead.
#
# (For the first, the packaging itself runs with the first column's umask,
# time zone and locale.) SOURCE_DATE_EPOCH is unset for both, so the
# packages' times come from the last commit (the clone has the same). The
# clone holds the worktree's uncommitted changes to tracked files, so that
# the two builds are of the same sources. Compared, byte for byte, with cmp:
# the .deb, .rpm, zip and .msi files of the four targets and the .exe files
# of the two builds; reprotest compares them with diffoscope too, and where
# they differ, tools/explain-difference.py says from diffoscope's report
# which file inside a package differs first and, for a program, which of its
# sections (diffoscope's whole report: build-package-again/diffoscope.txt).
# Then every Debian package holds the files of the native one, with the same
# modes and owners (each one's own checks, tests/package/check_package.sh,
# run in its target's stage). Then each Windows zip is checked (its
# files, the program's PE flags, image version, version information and
# manifest: tests/package/check_windows_zip.sh), and each installer's
# database (tests/package/check_windows_msi.sh tables; the installers are
# run under Wine by tools/cross-test.sh).
#
# Needs reprotest, diffoscope (diffoscope-minimal), disorderfs and FUSE, and
# faketime.
# Usage: tools/check-packages.sh
#        tools/check-packages.sh --second-build FOLDER KEPT TARGET...
#        (what reprotest runs in the clone: the targets' packages into
#        FOLDER/TARGET/, and a copy of FOLDER into KEPT)
set -euo pipefail
cd "$(dirname "$0")/.."

# gather FOLDER TARGET...: copies each target's packages, from its preset's
# build folder, into FOLDER/TARGET/, and a Windows target's program beside
# them.
gather() {
  local folder=$1 name build file
  shift
  for name in "$@"; do
    build=$(cmake -DPRESET="$name" -P tools/cross/preset-dir.cmake)
    mkdir -p "$folder/$name"
    for file in "$build"/sphere_*.deb "$build"/sphere-*.rpm "$build"/sphere-*.zip \
      "$build"/sphere-*.msi "$build"/sphere.exe; do
      [ -f "$file" ] && cp "$file" "$folder/$name/"
    done
  done
  return 0
}

if [ "${1:-}" = --second-build ]; then
  folder=$2 kept=$3
  shift 3
  SPHERE_PACKAGE_JOBS=3 tools/package.sh build-package-again/dist "$@"
  gather "$folder" "$@"
  # reprotest keeps the experiment's files only where they differ.
  mkdir -p "$kept"
  cp -R "$folder"/. "$kept"/
  exit 0
fi

first=dist
again_root=$PWD/build-package-again
unset SOURCE_DATE_EPOCH
for tool in reprotest diffoscope disorderfs faketime; do
  command -v "$tool" >/dev/null ||
    { echo "check-packages: $tool is missing (Debian: reprotest diffoscope-minimal disorderfs faketime)" >&2; exit 1; }
done

# shellcheck source=tools/targets.sh
. tools/targets.sh
# Built twice: the native build, the first Linux target with a package, and
# the Windows targets.
packaged_linux=()
for name in $(targets system=linux); do
  [ "$(target_field "$name" deb)" = - ] || packaged_linux+=("$name")
done
again=(dev "${packaged_linux[0]}")
mapfile -t -O 2 again < <(targets system=windows)

(umask 022 && TZ=UTC0 LC_ALL=C.UTF-8 SPHERE_PACKAGE_JOBS=2 tools/package.sh "$first")

# reprotest's control: the artifacts under source-root/, as it keeps its own.
rm -rf "$again_root"
control=$again_root/control/source-root/reproduced
gather "$control" "${again[@]}"

# The experiment's sources: a clone, with the worktree's changes to tracked
# files.
clone=$again_root/clone
git clone -q --no-hardlinks . "$clone"
git diff --name-only -z HEAD | while IFS= read -r -d '' file; do
  if [ -e "$file" ]; then cp -p "$file" "$clone/$file"; else rm -f "$clone/$file"; fi
done

printf '\n== reprotest: the packages of %s built again, in a clone, with the variations\n' "${again[*]}"
store=$again_root/reprotest
second=$again_root/second
reprotested=0
# The ASLR is off in the experiment (-aslr: reprotest's fixed value), since
# it is on in the control. The report as JSON for the explanation, as text
# for a reader.
reprotest --verbosity 1 --min-cpus 1 --store-dir "$store" \
  --control-build "$again_root/control" \
  --vary=-user_group,-aslr --vary=locales.locale=C \
  --diffoscope-arg="--json=$again_root/diffoscope.json" \
  --diffoscope-arg="--text=$again_root/diffoscope.txt" \
  -s "$clone" "tools/check-packages.sh --second-build reproduced $(printf '%q ' "$second" "${again[@]}")" \
  reproduced ||
  reprotested=$?
# 1: the builds differ (explained below); anything else: reprotest or the
# second build failed.
[ "$reprotested" -le 1 ] ||
  { echo "check-packages: reprotest or its second build failed (status $reprotested)" >&2; exit 1; }

printf '\n== the two builds compared\n'
failed=0
compared=0
compare() {
  if cmp -s "$1" "$2"; then
    echo "same: $1 $2"
  else
    echo "DIFFERENT: $1 $2"
    failed=1
  fi
  compared=$((compared + 1))
}
for file in "$second"/*/*; do
  [ -f "$file" ] || continue
  compare "$control/${file#"$second"/}" "$file"
done
# A file that the second build did not make.
for file in "$control"/*/*; do
  [ -f "$second/${file#"$control"/}" ] || { echo "MISSING in the second build: $file"; failed=1; }
done
[ "$compared" -gt 0 ] || { echo "check-packages: nothing to compare" >&2; exit 1; }
if [ "$failed" -ne 0 ] || [ "$reprotested" -ne 0 ]; then
  printf '\n== where the builds differ\n'
  if [ -f "$again_root/diffoscope.json" ]; then
    tools/explain-difference.py "$control" "$store/experiment-1/source-root/reproduced" \
      "$again_root/diffoscope.json" || true
    echo "(diffoscope's whole report: $again_root/diffoscope.txt)"
  fi
  echo "check-packages: the builds differ (reprotest's status $reprotested)" >&2
  exit 1
fi

printf '\n== the Debian packages hold the native one'"'"'s files\n'
# Modes, owners and paths; sizes and times vary.
files() { dpkg-deb -c "$1" | awk '{ print $1, $2, $6 }'; }
native_deb=$(ls "$first"/sphere_*_"$(target_field dev deb)".deb)
debs=0
for package in "$first"/sphere_*.deb; do
  if diff <(files "$native_deb") <(files "$package") >/dev/null; then
    echo "same files: $(basename "$package")"
  else
    diff <(files "$native_deb") <(files "$package") || true
    echo "DIFFERENT FILES: $(basename "$package") (< $(basename "$native_deb"))"
    failed=1
  fi
  debs=$((debs + 1))
done
expected_debs=$( (targets system=native; targets system=linux) | while read -r name; do
  [ "$(target_field "$name" deb)" = - ] || echo "$name"
done | wc -l)
[ "$debs" -eq "$expected_debs" ] || { echo "check-packages: $debs .deb files, the table has $expected_debs" >&2; failed=1; }
[ "$failed" -eq 0 ] || { echo "check-packages: the packages' files differ" >&2; exit 1; }

printf '\n== RPM packages: rpmlint, the .deb files, installed, run and removed with rpm --root\n'
rpms=0
for rpm_file in "$first"/sphere-*.rpm; do
  [ -f "$rpm_file" ] || continue
  tests/package/check_rpm.sh "$rpm_file"
  rpms=$((rpms + 1))
done
expected_rpms=$(targets | while read -r name; do
  [ "$(target_field "$name" rpm)" = - ] || echo "$name"
done | wc -l)
[ "$rpms" -eq "$expected_rpms" ] || { echo "check-packages: $rpms .rpm files, the table has $expected_rpms" >&2; exit 1; }

printf '\n== Windows zips\n'
version=$(sed -n 's/^project(sphere VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for zip in "$first"/sphere-*.zip; do
  [ -f "$zip" ] || continue
  tests/package/check_windows_zip.sh "$zip" "$version"
done
printf '\n== Windows installers\n'
for msi in "$first"/sphere-*.msi; do
  [ -f "$msi" ] || continue
  tests/package/check_windows_msi.sh tables "$msi" "$version"
done
echo "check-packages: $compared files alike in both builds; $debs Debian packages with the same" \
  "files; the Windows zips and installers as expected"
