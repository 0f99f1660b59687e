#!/usr/bin/env bash
# Checks an RPM package that cpack -G RPM made (cmake/RpmPackage.cmake):
#
#   check_rpm.sh RPM [DEB]
#
#   - its name, version, release and architecture: those of its file name,
#     the architecture that of the program inside (its ELF header);
#   - rpmlint --strict finds nothing, with tests/package/rpmlint.toml;
#   - it requires nothing but rpm's own features;
#   - its files are those of the Debian package DEB (default: the .deb of the
#     same version and architecture beside it) with the same modes, owners
#     and bytes, but Lintian's overrides; the one folder it owns is
#     /usr/share/doc/sphere;
#   - installed with rpm --root into an empty scratch root (so that a
#     dependency on anything at all would stop it), verified (rpm -V), the
#     installed program run on the worked example of the table of known runs
#     through a pipe, with CR LF and with LF line ends: its exact bytes, exit
#     code 0 and nothing on standard error; then removed: not installed, no
#     file of it left;
#   - its licence file: the copyright file, which holds the project's
#     LICENSE word for word, is marked as one, so that an installation
#     without documentation (rpm --excludedocs, as container images install)
#     holds the program and the copyright file and nothing else;
#   - its change log: the newest entry of doc/changelog, the Debian
#     package's, in RPM's form.
#
# The worked example comes from known_run (tests/support/known_run.cpp) of
# the native build: SPHERE_KNOWN_RUN, or build/tests/known_run, built there
# when it is missing. The program of another architecture runs under its
# emulator: SPHERE_RUNNER, or qemu-<arch> for an aarch64 package.
set -euo pipefail

rpm_file=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
name=$(basename "$rpm_file")

fail() {
  printf 'FAILED: %s: %s\n' "$name" "$*" >&2
  exit 1
}

[ -f "$rpm_file" ] || fail "no such file"
[[ "$name" =~ ^sphere-([0-9.]+)-([0-9]+)\.([a-z0-9_]+)\.rpm$ ]] ||
  fail "not sphere-<version>-<release>.<arch>.rpm"
version=${BASH_REMATCH[1]} release=${BASH_REMATCH[2]} arch=${BASH_REMATCH[3]}
# The table of targets (cmake/targets.txt) gives the Debian architecture of
# the target whose RPM architecture this is.
# shellcheck source=tools/targets.sh
. "$root/tools/targets.sh"
rpm_target=$(targets rpm="$arch")
[ -n "$rpm_target" ] || fail "no target of cmake/targets.txt has the RPM architecture $arch"
deb_arch=$(target_field "$rpm_target" deb)
deb=${2:-$(dirname "$rpm_file")/sphere_${version}_$deb_arch.deb}
[ -f "$deb" ] || fail "no Debian package $deb to compare the files with"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

query() { rpm -qp --qf "$1" "$rpm_file"; }

# --- the header
for tag in NAME:sphere VERSION:"$version" RELEASE:"$release" ARCH:"$arch"; do
  got=$(query "%{${tag%%:*}}")
  [ "$got" = "${tag#*:}" ] || fail "${tag%%:*} is '$got', expected '${tag#*:}'"
done
# The program's ELF header (its machine, class and byte order) is that of
# the package's target.
rpm2cpio "$rpm_file" | (cd "$scratch" && mkdir payload && cd payload &&
  cpio -idm --quiet) || fail "rpm2cpio | cpio could not unpack it"
elf_target=$(elf_target "$scratch/payload/usr/bin/sphere") ||
  fail "usr/bin/sphere: no target of cmake/targets.txt has its ELF header"
elf_arch=$(target_field "$elf_target" rpm)
[ "$elf_arch" = "$arch" ] || fail "the program inside is for $elf_target ($elf_arch), the package for $arch"
echo "$name: sphere $version-$release for $arch, the program inside for $elf_arch"

# --- rpmlint: every message fails, warnings too
rpmlint --strict --config "$root/tests/package/rpmlint.toml" "$rpm_file" >"$scratch/rpmlint" 2>&1 ||
  { cat "$scratch/rpmlint" >&2; fail "rpmlint"; }
grep -qE '^ *1 packages and 0 specfiles checked; 0 errors, 0 warnings' "$scratch/rpmlint" ||
  { cat "$scratch/rpmlint" >&2; fail "rpmlint found something"; }

# --- what it requires: nothing but the features of rpm itself
requires=$(rpm -qpR "$rpm_file" | grep -v '^rpmlib(' || true)
[ -z "$requires" ] || fail "it requires $(tr '\n' ' ' <<<"$requires")"

# --- the files, against the Debian package's
# Mode, owner and path of each file of the .deb that is no folder, but
# Lintian's overrides, which only a Debian system reads.
expected=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $1, $2, $6 }' |
  grep -v ' /usr/share/lintian/' | sort)
got=$(query '[%{FILEMODES:perms} %{FILEUSERNAME}/%{FILEGROUPNAME} %{FILENAMES}\n]' | sort)
got_files=$(grep -v '^d' <<<"$got" || true)
if [ "$got_files" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$got_files") >&2 || true
  fail "its files are not the Debian package's (< .deb, > .rpm)"
fi
folders=$(grep '^d' <<<"$got" || true)
[ "$folders" = "drwxr-xr-x root/root /usr/share/doc/sphere" ] ||
  fail "the folders it owns: '$folders', expected /usr/share/doc/sphere alone"
mkdir "$scratch/deb"
dpkg-deb -x "$deb" "$scratch/deb"
while read -r _ _ path; do
  cmp -s "$scratch/deb$path" "$scratch/payload$path" || fail "$path differs from the .deb's"
done <<<"$expected"
echo "$name: the files of $(basename "$deb") ($(wc -l <<<"$expected") of them, the same bytes)" \
  "but Lintian's overrides; owns /usr/share/doc/sphere; requires nothing"

# --- installed into an empty root, run, removed
known_run=${SPHERE_KNOWN_RUN:-$root/build/tests/known_run}
if [ ! -x "$known_run" ]; then
  (cd "$root" && cmake --preset dev >/dev/null && cmake --build --preset dev --target known_run) ||
    fail "known_run could not be built"
fi
if [ -n "${SPHERE_RUNNER:-}" ]; then
  read -r -a runner <<<"$SPHERE_RUNNER"
elif [ "$arch" = "$(uname -m)" ]; then
  runner=()
else
  runner=("qemu-$arch")
fi
target=$scratch/root
mkdir "$target"
rpm_in_root=(rpm --root "$target" --dbpath /var/lib/rpm)
install_options=()
# Debian's rpm asks for this before it installs into any root.
rpm_help=$(rpm --help 2>&1 || true)
if grep -q -- '--force-debian' <<<"$rpm_help"; then install_options+=(--force-debian); fi
[ "$arch" = "$(uname -m)" ] || install_options+=(--ignorearch)
"${rpm_in_root[@]}" --initdb || fail "rpm --initdb in the scratch root"
"${rpm_in_root[@]}" -i "${install_options[@]}" "$rpm_file" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "rpm -i into an empty root"; }
installed=$("${rpm_in_root[@]}" -q sphere) || fail "not installed after rpm -i"
[ "$installed" = "sphere-$version-$release.$arch" ] || fail "installed: $installed"
"${rpm_in_root[@]}" -V sphere >"$scratch/verify.log" 2>&1 ||
  { cat "$scratch/verify.log" >&2; fail "rpm -V after the installation"; }

program=$target/usr/bin/sphere
"$known_run" output >"$scratch/expected"
"$known_run" input >"$scratch/input-crlf"
tr -d '\r' <"$scratch/input-crlf" >"$scratch/input-lf"
for input in input-crlf input-lf; do
  status=0
  "${runner[@]}" "$program" < <(cat "$scratch/$input") >"$scratch/stdout" 2>"$scratch/stderr" ||
    status=$?
  [ "$status" -eq 0 ] || fail "the installed program, $input: exit status $status"
  cmp -s "$scratch/stdout" "$scratch/expected" ||
    fail "the installed program, $input: standard output $(od -An -c "$scratch/stdout")"
  [ ! -s "$scratch/stderr" ] || fail "the installed program, $input: standard error $(cat "$scratch/stderr")"
done
echo "$name: installed into an empty root with rpm --root, verified; the installed program" \
  "${runner[*]:+(under ${runner[*]}) }wrote the worked example's $(wc -c <"$scratch/expected") bytes"

"${rpm_in_root[@]}" -e sphere >"$scratch/erase.log" 2>&1 ||
  { cat "$scratch/erase.log" >&2; fail "rpm -e"; }
! "${rpm_in_root[@]}" -q sphere >/dev/null 2>&1 || fail "still installed after rpm -e"
left=$(cd "$target" && find . -path ./var/lib/rpm -prune -o ! -type d -print)
[ -z "$left" ] || fail "left after rpm -e: $left"
[ ! -e "$target/usr/share/doc/sphere" ] || fail "left after rpm -e: /usr/share/doc/sphere"
echo "$name: removed with rpm -e, nothing of it left"

# --- the licence file, kept where the documentation is left out
licences=$(query '[%{FILEFLAGS:fflags} %{FILENAMES}\n]' | awk '$1 ~ /l/ { print $2 }')
[ "$licences" = /usr/share/doc/sphere/copyright ] ||
  fail "its licence files: '$licences', expected /usr/share/doc/sphere/copyright"
bare=$scratch/bare
mkdir "$bare"
rpm --root "$bare" --dbpath /var/lib/rpm --initdb || fail "rpm --initdb in the second scratch root"
rpm --root "$bare" --dbpath /var/lib/rpm -i --excludedocs "${install_options[@]}" "$rpm_file" \
  >"$scratch/install-bare.log" 2>&1 ||
  { cat "$scratch/install-bare.log" >&2; fail "rpm -i --excludedocs into an empty root"; }
kept=$(cd "$bare" && find . -path ./var/lib/rpm -prune -o ! -type d -print | sort)
[ "$kept" = "$(printf './usr/bin/sphere\n./usr/share/doc/sphere/copyright')" ] ||
  fail "installed with --excludedocs: $(tr '\n' ' ' <<<"$kept")"
# The Expat licence paragraph of the copyright file, each line without the
# blank that indents it and " ." as the empty line it stands for, is the
# project's LICENSE from its permission notice on.
awk '/^License: Expat$/ && after_blank { inside = 1; next }
     inside && !/^ / { exit }
     inside { sub(/^ /, ""); sub(/^\.$/, ""); print }
     { after_blank = ($0 == "") }' "$bare/usr/share/doc/sphere/copyright" >"$scratch/expat"
sed -n '/^Permission is hereby granted/,$p' "$root/LICENSE" | cmp -s - "$scratch/expat" ||
  fail "the copyright file does not hold the text of LICENSE"
echo "$name: installed with --excludedocs: the program and its licence file, which holds LICENSE"

# --- the change log: doc/changelog's newest entry, in RPM's form
debian_entry=$(sed -n '2,/^ -- /p' "$root/doc/changelog" | sed '$d' |
  sed -n 's/^  \* /- /p; s/^    /  /p')
rpm_entry=$(rpm -qp --changelog "$rpm_file" | sed -n '2,/^$/p' | sed '/^$/d')
[ "$(rpm -qp --changelog "$rpm_file" | head -1)" = \
  "* $(LC_ALL=C date -u -d "$(sed -n 's/^ -- .*>  //p' "$root/doc/changelog" | head -1)" \
    '+%a %b %d %Y') $(sed -n 's/^ -- \(.*>\)  .*/\1/p' "$root/doc/changelog" | head -1) - $version-$release" ] ||
  fail "the change log's newest entry is headed '$(rpm -qp --changelog "$rpm_file" | head -1)'"
[ "$rpm_entry" = "$debian_entry" ] ||
  { diff <(echo "$debian_entry") <(echo "$rpm_entry") >&2 || true
    fail "the change log's newest entry is not doc/changelog's (< doc/changelog, > .rpm)"; }
echo "$name: its change log holds doc/changelog's newest entry"
