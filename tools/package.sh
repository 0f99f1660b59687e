#!/usr/bin/env bash
# Builds every package into one folder: the Debian and RPM packages for Linux x86-64
# (this machine's build) and aarch64, the zip and the installer (.msi) for
# Windows x64 and, when its toolchain file is there, for 32-bit Windows. Each
# comes from the package target (CPack) of a Release build of the program
# alone, in build-package/<target> (SPHERE_PACKAGE_BUILDS names another
# folder for the builds), built with SPHERE_PACKAGE_JOBS jobs at once
# (default 2). Installs nothing: tools/install-cross.sh installs the cross
# compilers and the installer tools.
# Usage: tools/package.sh [folder, default dist]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

out=${1:-dist}
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/sphere_*.deb "$out"/sphere-*.zip "$out"/sphere-*.msi
rm -f "$out"/sphere-*.rpm
jobs=${SPHERE_PACKAGE_JOBS:-2}

# package NAME [TOOLCHAIN]: builds the package target in build-package/NAME
# and copies what it made to the folder.
package() {
  local name=$1 toolchain=${2:-}
  local build=${SPHERE_PACKAGE_BUILDS:-build-package}/$name
  printf '\n== %s\n' "$name"
  local options=(-DCMAKE_BUILD_TYPE=Release -DSPHERE_TESTS=OFF)
  if [ -n "$toolchain" ]; then
    options+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$toolchain.cmake")
  fi
  cmake -S . -B "$build" "${options[@]}" >/dev/null
  # Packages of an earlier version must not be taken for this one's.
  rm -f "$build"/sphere_*.deb "$build"/sphere-*.zip "$build"/sphere-*.msi
  cmake --build "$build" -j"$jobs" --target package
  local made=("$build"/sphere_*.deb "$build"/sphere-*.zip "$build"/sphere-*.msi)
  local file found=0
  for file in "${made[@]}"; do
    [ -f "$file" ] || continue
    cp "$file" "$out/"
    found=1
  done
  [ "$found" -eq 1 ] || { echo "package: $name made no package" >&2; exit 1; }
}

# rpm_package NAME: the RPM package from the build of NAME's .deb
# (cmake/RpmPackage.cmake), into the folder.
rpm_package() {
  local build=${SPHERE_PACKAGE_BUILDS:-build-package}/$1
  rm -f "$build"/sphere-*.rpm
  (cd "$build" && cpack -G RPM) && cp "$build"/sphere-*.rpm "$out/"
}

package linux-native
rpm_package linux-native
package linux-aarch64 aarch64-linux-gnu
rpm_package linux-aarch64
package windows-x64 mingw-w64-x86_64
if [ -f cmake/toolchains/mingw-w64-i686.cmake ]; then
  package windows-x86 mingw-w64-i686
fi

printf '\n== packages in %s\n' "$out"
ls -l "$out"
