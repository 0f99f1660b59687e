#!/usr/bin/env bash
# Gathers the packages of the targets of the table (cmake/targets.txt) into
# one folder: the Debian package of every target with a Debian architecture
# (the native build's and each Linux target's), the RPM package beside it
# where the table names an RPM architecture (cmake/RpmPackage.cmake), and
# the zip and the installer (.msi) of each Windows target. Each comes from the package
# target (CPack) of that target's own build, the folder of its preset
# (build/ for the native one, build-<name>/ for the others): the build that
# the test command's stages made, so that only what is missing is built.
# Where a preset's folder holds no build yet (a fresh clone), it is
# configured from the preset with the tests and the benchmarks off, and
# only the program and its documents are built: no test framework is needed
# for any target.
#
# SPHERE_PACKAGE_JOBS sets the jobs of each build (default 2).
#
# Installs nothing: a Linux target needs its cross compiler and a Windows
# target the installer tools, which tools/install-cross.sh installs (the
# native target needs only what the README's build needs, and rpmbuild for
# its .rpm).
# Usage: tools/package.sh [folder, default dist] [target...]   (default: every
#        target that has a package)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/targets.sh
. tools/targets.sh

out=${1:-dist}
shift || true
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/sphere_*.deb "$out"/sphere-*.zip "$out"/sphere-*.msi
rm -f "$out"/sphere-*.rpm
jobs=${SPHERE_PACKAGE_JOBS:-2}

# package NAME: makes the package target of NAME's build and copies what it
# made to the folder.
package() {
  local name=$1 system build
  system=$(target_field "$name" system)
  printf '\n== %s\n' "$name"
  build=$(cmake -DPRESET="$name" -P tools/cross/preset-dir.cmake)
  if [ ! -f "$build/CMakeCache.txt" ]; then
    # A later `cmake --preset` of the stages turns the tests on again.
    cmake --preset "$name" -DSPHERE_TESTS=OFF -DSPHERE_BENCH=OFF >/dev/null
  fi
  # Packages of an earlier version must not be taken for this one's.
  rm -f "$build"/sphere_*.deb "$build"/sphere-*.rpm "$build"/sphere-*.zip "$build"/sphere-*.msi
  # The program and its documents first: a Linux target's preset builds its
  # package from what is built (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY), not from
  # every program. (The documents are a target of the Linux builds alone.)
  local made_first=(sphere)
  [ "$system" = windows ] || made_first+=(sphere_docs)
  cmake --build "$build" -j"$jobs" --target "${made_first[@]}"
  cmake --build "$build" -j"$jobs" --target package
  local rpm
  rpm=$(target_field "$name" rpm)
  if [ "$rpm" != - ]; then
    (cd "$build" && cpack -G RPM >/dev/null)
    compgen -G "$build/sphere-*.$rpm.rpm" >/dev/null ||
      { echo "package: $name made no .rpm for $rpm" >&2; exit 1; }
  fi
  local made=("$build"/sphere_*.deb "$build"/sphere-*.rpm "$build"/sphere-*.zip "$build"/sphere-*.msi)
  local file found=0
  for file in "${made[@]}"; do
    [ -f "$file" ] || continue
    cp "$file" "$out/"
    found=1
  done
  [ "$found" -eq 1 ] || { echo "package: $name made no package" >&2; exit 1; }
}

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  mapfile -t names < <(targets system=native; targets system=linux | while read -r name; do
    [ "$(target_field "$name" deb)" = - ] || echo "$name"
  done; targets system=windows)
fi
for name in "${names[@]}"; do package "$name"; done

printf '\n== packages in %s\n' "$out"
ls -l "$out"
