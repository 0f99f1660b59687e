#!/usr/bin/env bash
# Gathers the packages of the targets of the table (cmake/targets.txt) into
# one folder: the Debian package of every target with a Debian architecture
# (the native build's and each Linux target's), the RPM package beside it
# where the table names an RPM architecture (cmake/RpmPackage.cmake), and
# the zip and the installer (.msi) of each Windows target. Each comes from the package
# target (CPack) of that target's own build, the folder of its preset
# (build/ for the native one, build-<name>/ for the others): the build that
# the test command's stages made, so that only what is missing is built.
#
# With SPHERE_PACKAGE_BUILDS set, each comes instead from a fresh Release
# build of the program alone (no tests) in SPHERE_PACKAGE_BUILDS/<target>,
# built with SPHERE_PACKAGE_JOBS jobs at once (default 2): the second build
# of tools/check-packages.sh.
#
# Installs nothing: tools/install-cross.sh installs the cross compilers and
# the installer tools.
# Usage: tools/package.sh [folder, default dist] [target...]   (default: every
#        target that has a package)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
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
  if [ -n "${SPHERE_PACKAGE_BUILDS:-}" ]; then
    build=$SPHERE_PACKAGE_BUILDS/$name
    local options=(-DCMAKE_BUILD_TYPE=Release -DSPHERE_WERROR=ON -DSPHERE_TESTS=OFF)
    if [ "$system" != native ]; then
      options+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$system.cmake" -DSPHERE_TARGET="$name")
    fi
    cmake -S . -B "$build" "${options[@]}" >/dev/null
  else
    build=$(cmake -DPRESET="$name" -P tools/cross/preset-dir.cmake)
    [ -f "$build/CMakeCache.txt" ] || cmake --preset "$name" >/dev/null
  fi
  # Packages of an earlier version must not be taken for this one's.
  rm -f "$build"/sphere_*.deb "$build"/sphere-*.rpm "$build"/sphere-*.zip "$build"/sphere-*.msi
  # The program first: a Linux target's preset builds its package from what
  # is built (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY), not from every program.
  cmake --build "$build" -j"$jobs" --target sphere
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
