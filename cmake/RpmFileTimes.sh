#!/bin/sh
# rpmbuild's step after the installation into the build root of the sphere
# package (cmake/RpmPackage.cmake): every file and folder there gets the
# time SOURCE_DATE_EPOCH, which CPack has set (cmake/PackageEpoch.cmake).
# rpm's own clamp lowers only the times above it: a file older than the
# last commit, such as one of a checkout made before it or one left from an
# earlier build, would keep its own time.
set -eu
[ -n "${SOURCE_DATE_EPOCH:-}" ] || exit 0
find "$RPM_BUILD_ROOT" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
