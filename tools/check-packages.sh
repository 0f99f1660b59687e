#!/usr/bin/env bash
# Gathers every package of the targets' own builds (tools/package.sh: the
# native build's and each target's preset build, which the earlier stages
# made), then builds the packages of the native build, one other Linux
# target and the Windows targets a second time, from scratch, and proves the
# two alike, byte for byte, with what a distribution varies to find a build
# that depends on its surroundings varied between the two:
#
#               first                     second
#   folders     dist/, the presets'       build-package-again/ (dist/ and builds)
#   umask       022                       002
#   time zone   UTC                       14 hours ahead of UTC
#   locale      C.UTF-8                   C
#   jobs        the stage's (2)           3
#   build       the stage's (with tests)  the program alone
#   clock       the stage's               at least a second later
#
# (For the first, the packaging itself runs with the first column's umask,
# time zone and locale.) SOURCE_DATE_EPOCH is unset for both, so the
# packages' times come from the last commit. Compared: the .deb files, the
# Windows zips and installers, and the .exe files of the two builds. Every
# Debian package holds the files of the native one, with the same modes and
# owners (each one's own checks, tests/package/check_package.sh, run in its
# target's stage). Then each Windows zip is checked (its
# files, the program's PE flags, image version, version information and
# manifest: tests/package/check_windows_zip.sh), and each installer's
# database (tests/package/check_windows_msi.sh tables; the installers are
# run under Wine by tools/cross-test.sh).
# Usage: tools/check-packages.sh
set -euo pipefail
cd "$(dirname "$0")/.."

first=dist
second=build-package-again/dist
unset SOURCE_DATE_EPOCH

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
started=$(date +%s)
# A second run within the same second would hide times taken from the clock.
while [ "$(date +%s)" -eq "$started" ]; do sleep 0.2; done
rm -rf build-package-again
(umask 002 && TZ=XST-14 LC_ALL=C SPHERE_PACKAGE_JOBS=3 SPHERE_PACKAGE_BUILDS=build-package-again \
  tools/package.sh "$second" "${again[@]}")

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
for package in "$second"/sphere_*.deb "$second"/sphere-*.rpm "$second"/sphere-*.zip \
  "$second"/sphere-*.msi; do
  [ -f "$package" ] || continue
  compare "$first/$(basename "$package")" "$package"
done
for exe in build-package-again/*/sphere.exe; do
  [ -f "$exe" ] || continue
  name=$(basename "$(dirname "$exe")")
  compare "$(cmake -DPRESET="$name" -P tools/cross/preset-dir.cmake)/sphere.exe" "$exe"
done
[ "$compared" -gt 0 ] || { echo "check-packages: nothing to compare" >&2; exit 1; }
[ "$failed" -eq 0 ] || { echo "check-packages: the builds differ" >&2; exit 1; }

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
