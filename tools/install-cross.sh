#!/usr/bin/env bash
# Installs what tools/cross-test.sh needs on Debian 12 (amd64): the cross
# compiler of every target of the table (cmake/targets.txt: the MinGW-w64
# ones for 64- and 32-bit Windows, GCC with its C library for each Linux
# target), QEMU user emulation, Wine (64- and 32-bit), tmux,
# the GoogleTest sources, and msitools with wixl and faketime for the
# Windows installers. Only packages that are missing are installed, and
# the package lists are refreshed only when something is missing.
#
# The 32-bit Windows program runs under 32-bit Wine, whose programs are
# 32-bit x86 Linux programs; where the kernel does not run those itself,
# each is handed to qemu-i386 through a binfmt_misc entry (Wine starts
# further 32-bit processes of its own, so running its loader under QEMU by
# hand is not enough). Debian 12's own qemu-i386 (7.2) spends minutes on
# each Wine start searching for free memory page by page; the QEMU of
# bookworm-backports does not, so its qemu-i386 is fetched into build-qemu/
# with a private package list, leaving the system's sources and its QEMU
# alone.
# The entry is checked on every call, since it does not outlive a reboot.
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
root=$PWD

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
  echo "install-cross: installing ${need[*]}"
  update=yes
fi
if [ "$update" = yes ]; then
  apt-get update
fi
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi

# --- QEMU from backports, into build-qemu/ ---
qemu_dir=$root/build-qemu
qemu=$qemu_dir/root/usr/bin/qemu-i386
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
if ! "$qemu" --version 2>/dev/null | grep -q '^qemu-i386 version \(9\|[1-9][0-9]\)\.'; then
  # shellcheck disable=SC1091
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mirror=$(debian_mirror "$codename" | head -n 1)
  [ -n "$mirror" ] || fail "no Debian archive for $codename in the system's sources"
  echo "install-cross: fetching qemu-user from $codename-backports ($mirror) into $qemu_dir"
  rm -rf "$qemu_dir"
  mkdir -p "$qemu_dir/lists/partial" "$qemu_dir/cache/archives/partial" "$qemu_dir/deb"
  echo "deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror" \
    "$codename-backports main" >"$qemu_dir/sources.list"
  apt_private=(-o Dir::Etc::SourceList="$qemu_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$qemu_dir/lists" -o Dir::Cache="$qemu_dir/cache"
    -o APT::Sandbox::User=root)
  apt-get "${apt_private[@]}" update
  (cd "$qemu_dir/deb" && apt-get "${apt_private[@]}" download "qemu-user/$codename-backports")
  # Only qemu-i386 is needed (the package holds every target's emulator).
  mkdir "$qemu_dir/root"
  dpkg-deb --fsys-tarfile "$qemu_dir"/deb/qemu-user_*.deb |
    tar -x -C "$qemu_dir/root" ./usr/bin/qemu-i386
  rm -rf "$qemu_dir/lists" "$qemu_dir/cache" "$qemu_dir/deb"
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
if [ ! -e "$entry" ] || ! grep -qxF "interpreter $qemu" "$entry" || ! grep -qx enabled "$entry"; then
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
