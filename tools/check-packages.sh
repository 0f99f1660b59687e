#!/usr/bin/env bash
# Builds every package twice and proves the two alike, byte for byte, with
# what a distribution varies to find a build that depends on its
# surroundings varied between the two:
#
#               first                  second
#   folders     dist/, build-package/  build-package-again/ (dist/ and builds)
#   umask       022                    002
#   time zone   UTC                    14 hours ahead of UTC
#   locale      C.UTF-8                C
#   jobs        2                      3
#   clock       now                    at least a second later
#
# SOURCE_DATE_EPOCH is unset for both, so the packages' times come from the
# last commit. Compared: the .deb files, the Windows zips and installers, and
# the .exe files of the two builds. Then each Windows zip is checked (its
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

(umask 022 && TZ=UTC0 LC_ALL=C.UTF-8 SPHERE_PACKAGE_JOBS=2 SPHERE_PACKAGE_BUILDS=build-package \
  tools/package.sh "$first")
started=$(date +%s)
# A second run within the same second would hide times taken from the clock.
while [ "$(date +%s)" -eq "$started" ]; do sleep 0.2; done
rm -rf build-package-again
(umask 002 && TZ=XST-14 LC_ALL=C SPHERE_PACKAGE_JOBS=3 SPHERE_PACKAGE_BUILDS=build-package-again \
  tools/package.sh "$second")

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
for package in "$first"/sphere_*.deb "$first"/sphere-*.zip "$first"/sphere-*.msi \
  "$first"/sphere-*.rpm; do
  [ -f "$package" ] || continue
  compare "$package" "$second/$(basename "$package")"
done
for exe in build-package/*/sphere.exe; do
  [ -f "$exe" ] || continue
  compare "$exe" "build-package-again/${exe#build-package/}"
done
[ "$compared" -gt 0 ] || { echo "check-packages: nothing to compare" >&2; exit 1; }
[ "$failed" -eq 0 ] || { echo "check-packages: the builds differ" >&2; exit 1; }

printf '\n== RPM packages: rpmlint, the .deb files, installed, run and removed with rpm --root\n'
for rpm_file in "$first"/sphere-*.rpm; do
  tests/package/check_rpm.sh "$rpm_file"
done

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
echo "check-packages: $compared files alike in both builds; the Windows zips and installers as expected"
