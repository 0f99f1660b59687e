#!/usr/bin/env bash
# Installs what tools/cross-test.sh needs on Debian 12 (amd64): the cross
# compiler of every target of the table (cmake/targets.txt: the MinGW-w64
# ones for 64- and 32-bit Windows, GCC with its C library for each Linux
# target), QEMU user emulation, Wine (64- and 32-bit), tmux,
# the GoogleTest sources, and msitools with wixl and faketime for the
# Windows installers. Only packages that are missing are installed, and
# the package lists are refreshed only when something is.
#
# Usage: tools/install-cross.sh [--upgrades]
#   --upgrades  installs nothing new: it brings the installed packages that
#               the cross tools' install would upgrade to those versions now.
#               The test command runs it before its first compile, so that
#               the install of the cross tools beside the native stages
#               changes no package a build has already used (32-bit Wine's
#               libc6:i386 must match libc6:amd64, and an image older than
#               the archive has an older libc6).
#
# What it changes on the machine, beside the packages (none of it belongs
# to the clone that ran it, and a second clone finds it and leaves it as it
# is when it already serves):
#   - the i386 architecture in dpkg (for wine32:i386);
#   - /opt/sphere-qemu/bin/qemu-i386, QEMU 10's i386 emulator from
#     bookworm-backports, fetched with a private package list (the system's
#     sources and its own QEMU stay as they are);
#   - the binfmt_misc entry sphere-qemu-i386, which hands 32-bit x86 Linux
#     programs to that emulator.
#
# The 32-bit Windows program runs under 32-bit Wine, whose programs are
# 32-bit x86 Linux programs; where the kernel does not run those itself,
# each is handed to qemu-i386 through the binfmt_misc entry (Wine starts
# further 32-bit processes of its own, so running its loader under QEMU by
# hand is not enough). Debian 12's own qemu-i386 (7.2) spends minutes on
# each Wine start searching for free memory page by page; the QEMU of
# bookworm-backports does not. The entry is checked on every call, since it
# does not outlive a reboot.
#
# Measured on a 2-core runner before the i686, PowerPC and 32-bit Windows
# compilers were added: the compilers with QEMU about 30 s, Wine about 20 s
# (downloads of about 190 MB and 100 MB); the three more compilers add to
# both. 32-bit Wine with the i386 architecture, on a machine busy with
# other work: about 100 s (191 MB, and about 90 of the 64-bit libraries
# brought to the versions of their 32-bit twins); QEMU from backports about
# 15 s (a 63 MB package, of which 11 MB are kept). The compilers of the
# armel, armhf, mipsel, mips64el, ppc64el, riscv64 and s390x targets: 134
# packages, 330 MB to fetch.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "install-cross: $*" >&2
  exit 1
}

# shellcheck source=tools/targets.sh
. tools/targets.sh
mapfile -t compilers < <(for target in $(targets); do target_field "$target" compiler; done | grep -vx -- -)
packages=(
  "${compilers[@]}"     # the targets' cross compilers
  qemu-user             # qemu-aarch64, qemu-s390x...: run the Linux programs and tests
  googletest            # GoogleTest sources (/usr/src/googletest), built for each Linux target
  wine                  # runs the .exe files
  wine64                # the 64-bit loader, /usr/lib/wine/wine64
  wine32:i386           # the 32-bit loader, /usr/lib/wine/wine (needs the i386 architecture)
  tmux                  # the terminal the Windows programs are typed at under Wine
  wixl                  # builds the Windows installers (.msi) from their WiX source
  msitools              # msibuild, msiinfo, msiextract: completes and reads the installers
  faketime              # pins the installers' build time to the sources' last commit
)

# --- Debian packages ---
update=no
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "install-cross: adding the i386 architecture"
  dpkg --add-architecture i386
  update=yes
fi
need=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || need+=("$package")
done
if [ ${#need[@]} -eq 0 ]; then
  echo "install-cross: packages present"
else
  update=yes
fi
if [ "$update" = yes ]; then
  apt-get -o DPkg::Lock::Timeout=900 update
fi

# The installed packages that installing the missing ones would upgrade:
# apt's simulation prints "Inst NAME [INSTALLED] (CANDIDATE ...)" for each.
upgraded=()
find_upgrades() {
  local simulation
  upgraded=()
  [ ${#need[@]} -gt 0 ] || return 0
  simulation=$(apt-get -s install --no-install-recommends "${need[@]}") ||
    fail "apt-get cannot install ${need[*]}"
  mapfile -t upgraded < <(awk '$1 == "Inst" && $3 ~ /^\[/ { print $2 }' <<<"$simulation")
}

if [ "${1:-}" = --upgrades ]; then
  find_upgrades
  if [ ${#upgraded[@]} -eq 0 ]; then
    echo "install-cross: the cross tools' install upgrades no installed package"
    exit 0
  fi
  echo "install-cross: bringing forward the upgrades of the cross tools' install: ${upgraded[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends --only-upgrade \
    "${upgraded[@]}"
  find_upgrades
  [ ${#upgraded[@]} -eq 0 ] ||
    fail "the cross tools' install would still upgrade ${upgraded[*]}"
  exit 0
fi
[ -z "${1:-}" ] || fail "usage: tools/install-cross.sh [--upgrades]"

if [ ${#need[@]} -gt 0 ]; then
  echo "install-cross: installing ${need[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${need[@]}"
fi

# --- QEMU from backports, into /opt/sphere-qemu ---
qemu_dir=/opt/sphere-qemu
qemu=$qemu_dir/bin/qemu-i386
# An emulator of version 9 or later serves (7.2 takes minutes a Wine start).
serves() { "$1" --version 2>/dev/null | grep -q '^qemu-i386 version \(9\|[1-9][0-9]\)\.'; }
# The mirror of the system's own Debian archive (a deb822 stanza or a
# one-line entry whose suite is the release itself).
debian_mirror() {
  local codename=$1 file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v suite="$codename" '
      /^[ \t]*$/ { if (uris != "" && hit) { print uris; exit } uris = ""; hit = 0; next }
      tolower($1) == "uris:" { uris = $2 }
      tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) hit = 1 }
      END { if (uris != "" && hit) print uris }' "$file"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk -v suite="$codename" '
      $1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++; if ($2 ~ /^\[/) i++
                    if ($(i + 1) == suite) print $i }' "$file"
  done
}
if ! serves "$qemu"; then
  # shellcheck disable=SC1091
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mirror=$(debian_mirror "$codename" | head -n 1)
  [ -n "$mirror" ] || fail "no Debian archive for $codename in the system's sources"
  echo "install-cross: fetching qemu-user from $codename-backports ($mirror) into $qemu_dir"
  # Fetched into a scratch folder and moved into place whole, so that no
  # other run ever finds half an emulator there.
  work=$(mktemp -d /opt/.sphere-qemu.XXXXXX)
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/deb" "$work/root"
  echo "deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror" \
    "$codename-backports main" >"$work/sources.list"
  apt_private=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
    -o APT::Sandbox::User=root)
  apt-get "${apt_private[@]}" update
  (cd "$work/deb" && apt-get "${apt_private[@]}" download "qemu-user/$codename-backports")
  # Only qemu-i386 is needed (the package holds every target's emulator).
  dpkg-deb --fsys-tarfile "$work"/deb/qemu-user_*.deb |
    tar -x -C "$work/root" ./usr/bin/qemu-i386
  mkdir -p "$work/opt/bin"
  mv "$work/root/usr/bin/qemu-i386" "$work/opt/bin/qemu-i386"
  serves "$work/opt/bin/qemu-i386" || fail "the qemu-i386 of $codename-backports is older than 9"
  rm -rf "$qemu_dir"
  mv "$work/opt" "$qemu_dir"
  chmod 755 "$qemu_dir"
  rm -rf "$work"
fi
"$qemu" --version | head -n 1

# --- the hand-off of 32-bit x86 Linux programs to that QEMU ---
binfmt=/proc/sys/fs/binfmt_misc
entry=$binfmt/sphere-qemu-i386
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt" ||
    fail "cannot mount binfmt_misc on $binfmt (needs root and a kernel with" \
      "CONFIG_BINFMT_MISC): 32-bit Wine cannot run on this machine"
fi
# An entry in place serves when it is enabled and its emulator does (it may
# be another install's: it is left as it is).
in_place=$(sed -n 's/^interpreter //p' "$entry" 2>/dev/null || true)
if [ -n "$in_place" ] && grep -qx enabled "$entry" && serves "$in_place"; then
  echo "install-cross: 32-bit x86 programs are handed to $in_place"
else
  [ -e "$entry" ] && echo -1 >"$entry"
  # ELF, 32-bit, little-endian, an executable or shared object, i386; the
  # interpreter opened now (F) and the program's own argv[0] kept (P).
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":sphere-qemu-i386:M::$magic:$mask:$qemu:FP" >"$binfmt/register" ||
    fail "the kernel refused the binfmt_misc entry for i386 programs: 32-bit Wine cannot run"
  echo "install-cross: 32-bit x86 programs are handed to $qemu"
fi
# The proof: the 32-bit Wine loader, an i386 program, starts.
version=$(timeout 120 /usr/lib/wine/wine --version 2>&1) ||
  fail "the 32-bit Wine loader does not start through $entry: $version"
echo "install-cross: 32-bit Wine runs ($version)"
