#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those that
# are missing; the package lists are refreshed only when something is. Then
# the cross tools (tools/install-cross.sh), unless --native is given.
# Another apt on the machine (an unattended upgrade, a second install) is
# waited for, up to 15 minutes, rather than failed at.
# Usage: tools/install-deps.sh [--native]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make          # the build
  libgtest-dev libgmock-dev  # unit and end-to-end tests
  clang libclang-rt-14-dev   # sanitizers and libFuzzer
  clang-format clang-tidy shellcheck  # the style checks
  strace                     # counts system calls: one end-to-end case, the instruction counts
  fuse3 libfuse3-dev pkg-config  # the end-to-end cases of a user-space file system
  valgrind                   # callgrind: the instruction-count check
  libbenchmark-dev           # the timed benchmarks, compiled by the test command
  groff-base lintian         # the package tests: the manual page and the .deb
  rpm rpmlint                # the .rpm packages: rpmbuild for CPack, rpmlint, rpm --root
  reprotest disorderfs faketime  # the packages' second build, in a varied environment
  diffoscope-minimal         # says where two builds of a package differ
)
need=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || need+=("$package")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "install-deps: installing ${need[*]}"
  apt-get -o DPkg::Lock::Timeout=900 update
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${need[@]}"
fi
[ "${1:-}" = --native ] || tools/install-cross.sh
