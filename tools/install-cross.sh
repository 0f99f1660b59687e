#!/usr/bin/env bash
# Installs what tools/cross-test.sh needs on Debian 12 (amd64): the MinGW-w64
# cross compilers (64- and 32-bit Windows), the aarch64, i686 and PowerPC
# Linux cross compilers, QEMU user emulation, Wine (64-bit only), tmux and
# the GoogleTest sources. Only packages that are missing are installed, and
# the package lists are refreshed only when something is missing.
#
# Measured on a 2-core runner before the i686, PowerPC and 32-bit Windows
# compilers were added: the compilers with QEMU about 30 s, Wine about 20 s
# (downloads of about 190 MB and 100 MB); the three more compilers add to
# both.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64  # Windows x64 cross compiler (POSIX and Win32 thread flavours)
  g++-mingw-w64-i686    # 32-bit Windows cross compiler
  g++-aarch64-linux-gnu # Linux aarch64 cross compiler with its C library
  g++-i686-linux-gnu    # Linux i686 cross compiler with its C library
  g++-powerpc-linux-gnu # Linux PowerPC (32-bit, big-endian) cross compiler with its C library
  qemu-user             # qemu-aarch64, qemu-i386, qemu-ppc: run the Linux programs and tests
  googletest            # GoogleTest sources (/usr/src/googletest), built for each Linux target
  wine                  # runs the .exe; 64-bit only, no 32-bit architecture needed
  wine64
  tmux                  # the terminal the Windows program is typed at under Wine
)

need=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || need+=("$package")
done
if [ ${#need[@]} -eq 0 ]; then
  echo "install-cross: everything present"
  exit 0
fi

echo "install-cross: installing ${need[*]}"
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
