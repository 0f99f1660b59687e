#!/usr/bin/env bash
# Checks a Windows installer that the package target made:
#
#   check_windows_msi.sh tables MSI VERSION
#       its database, read with msiinfo: the name, version and publisher,
#       the upgrade code of its architecture, a per-machine installation into
#       Program Files\sphere (the x64 folder for win64), the four files, the
#       PATH entry and its two actions, the Start-menu shortcut to the
#       program, the refusal of a downgrade, and a package code and a time
#       that are not the clock's
#   check_windows_msi.sh wine MSI VERSION upgrade|once
#       the installer under Wine, in the Wine session that the caller has
#       started (tools/cross/wine-session.sh: WINEPREFIX, WINELOADER and
#       WINESERVER set). "once": silent install, the files in place, the
#       program run from there with the worked example, the system PATH
#       entry, silent removal leaving nothing. "upgrade": silent install, the
#       files in place, one entry in the list of installed programs, one PATH
#       entry, the Start-menu entry, and `sphere` found on PATH from a new
#       cmd once the server has restarted, with the worked example's bytes;
#       then a newer version (built here from the same files, its patch
#       number one higher and its README marked) installed over it: the
#       newer's files, one entry in the list, one PATH entry; this one
#       refused over the newer (exit code 1603, by the launch condition that
#       holds its message); then silent removal: no file, no shortcut, no
#       PATH entry, no entry in the list.
#
# The architecture is the one in the installer's name (-win64.msi or
# -win32.msi). The worked example comes from the native build's known_run
# (SPHERE_KNOWN_RUN, which tools/cross/common.sh exports).
set -euo pipefail

mode=$1 msi=$2 version=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
name=$(basename "$msi")
case $name in
  *-win64.msi) arch=win64 ;;
  *-win32.msi) arch=win32 ;;
  *) echo "FAILED: $name: neither -win64.msi nor -win32.msi" >&2; exit 1 ;;
esac

fail() {
  printf 'FAILED: %s: %s\n' "$name" "$*" >&2
  exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# table MSI TABLE: the table's rows, tab-separated, without its three header
# lines.
table() { msiinfo export "$1" "$2" 2>/dev/null | tail -n +4 | tr -d '\r'; }
# expect_row MSI TABLE ROW WHAT: the table holds the row (tab-separated).
expect_row() {
  table "$1" "$2" | grep -qxF -- "$3" || fail "$4 (table $2 lacks '$3')"
}

check_tables() {
  local upgrade_code folder template
  if [ "$arch" = win64 ]; then
    upgrade_code='{DC55DA4C-D2FF-4368-9C06-D067D0BB6CB8}' folder=ProgramFiles64Folder
    template="x64;1033"
  else
    upgrade_code='{A4084144-1024-494C-ACE6-71AF7816814B}' folder=ProgramFilesFolder
    template="Intel;1033"
  fi
  local tab=$'\t'
  expect_row "$msi" Property "ProductName${tab}sphere" "the product's name"
  expect_row "$msi" Property "ProductVersion${tab}$version" "the product's version"
  expect_row "$msi" Property "Manufacturer${tab}the sphere developers" "the publisher"
  expect_row "$msi" Property "UpgradeCode${tab}$upgrade_code" "the upgrade code of $arch"
  expect_row "$msi" Property "ALLUSERS${tab}1" "a per-machine installation"
  expect_row "$msi" Directory "INSTALLDIR${tab}$folder${tab}sphere" "the folder $folder\\sphere"
  local files
  files=$(table "$msi" File | cut -f 3 | sort | tr '\n' ' ')
  [ "$files" = "LICENSE README.md THIRD-PARTY-NOTICES.txt sphere.exe " ] ||
    fail "files: '$files'"
  expect_row "$msi" Environment "PATH${tab}=-*PATH${tab}[~];[INSTALLDIR]${tab}Program" \
    "the system PATH entry, appended, removed with the program"
  expect_row "$msi" InstallExecuteSequence "WriteEnvironmentStrings${tab}${tab}5200" \
    "the action that writes the PATH entry"
  expect_row "$msi" InstallExecuteSequence "RemoveEnvironmentStrings${tab}${tab}3300" \
    "the action that removes the PATH entry"
  table "$msi" Shortcut | grep -qP '^StartMenuShortcut\tProgramMenuFolder\tsphere\tProgram\t\[#sphere\.exe\]\t' ||
    fail "no Start-menu shortcut to the program"
  table "$msi" LaunchCondition | grep -q '^NOT WIX_DOWNGRADE_DETECTED'$'\t''A newer version of sphere' ||
    fail "no refusal of a downgrade"
  local info
  info=$(msiinfo suminfo "$msi")
  grep -qxF "Template: $template" <<<"$info" || fail "template: $(grep Template <<<"$info")"
  # The package code is a name-based UUID (version 5), not a random one.
  grep -qP '^Revision number \(UUID\): \{[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-' <<<"$info" ||
    fail "package code: $(grep Revision <<<"$info")"
  # The build time is that of the sources' last commit, not the clock's.
  local epoch created
  epoch=$(git -C "$root" log -1 --format=%ct)
  created=$(sed -n 's/^Created: //p' <<<"$info")
  [ "$(TZ=UTC0 date -d "$created" +%s)" = "$epoch" ] ||
    fail "created '$created', not the last commit's time ($(TZ=UTC0 date -d "@$epoch"))"
  echo "$name: $version by the sphere developers, upgrade code $upgrade_code, per-machine" \
    "into $folder\\sphere, four files, the PATH entry, the Start-menu shortcut, the" \
    "downgrade refused, package code and time not the clock's"
}

if [ "$mode" = tables ]; then
  check_tables
  exit 0
fi
[ "$mode" = wine ] || fail "unknown mode $mode (tables, wine)"
test_kind=$4
if [ -z "${WINEPREFIX:-}" ] || [ -z "${WINELOADER:-}" ]; then
  fail "no Wine session (WINEPREFIX, WINELOADER)"
fi
known_run=${SPHERE_KNOWN_RUN:-}
[ -x "$known_run" ] || fail "SPHERE_KNOWN_RUN names no program that prints the worked example"
# shellcheck source=tools/cross/wine-session.sh
. "$root/tools/cross/wine-session.sh"
wine=$wine_run

# A Unix path as Wine's drive Z: names it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
msiexec() { "$wine" msiexec "$@" </dev/null >/dev/null 2>&1; }
drive_c=$WINEPREFIX/drive_c
installed=$drive_c/Program\ Files/sphere
install_dir='C:\Program Files\sphere'\\
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# wine_query COMMAND...: what one of Wine's programs (reg, uninstaller)
# writes, its carriage returns taken out. A query that does not end with
# exit code 0 fails the check and says so: an answer that never came must
# not be read as an empty one. (It runs in $(...), where set -e does not
# hold: the caller's assignment passes its status on, with "|| return 1"
# inside the functions that are themselves run in $(...).)
wine_query() {
  local out status=0 error
  out=$("$wine" "$@" </dev/null 2>"$scratch/query-stderr") || status=$?
  error=$(head -c 300 "$scratch/query-stderr")
  [ "$status" = 0 ] ||
    fail "the query '$*' under Wine ended with exit code $status, no answer${error:+: $error}"
  tr -d '\r' <<<"$out"
}
# The system PATH's entries, one a line, the empty ones left out.
system_path() {
  local value
  value=$(wine_query reg query "$environment_key" /v PATH) || return 1
  sed -n 's/^ *PATH *REG_[A-Z_]*SZ *//p' <<<"$value" | tr ';' '\n' | sed '/^$/d'
}
# The list of installed programs: "{product code}|||name" a line.
installed_programs() {
  local list
  list=$(wine_query uninstaller --list) || return 1
  sed '/^$/d' <<<"$list"
}
# The Start-menu shortcuts named sphere.lnk: the common Programs folder's,
# where a per-machine installation puts it on Windows, or the user's, where
# Wine's msi puts it (it takes ProgramMenuFolder as the user's).
shortcuts() {
  find "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" \
    "$drive_c/users" -path '*/Start Menu/Programs/sphere.lnk' 2>/dev/null
}

# The installed files against those of an installer, laid out flat in a
# folder: check_files WHAT FOLDER.
current=$scratch/current
mkdir "$current"
msiextract -C "$scratch/extracted" "$msi" >/dev/null
for base in sphere.exe README.md LICENSE THIRD-PARTY-NOTICES.txt; do
  file=$(find "$scratch/extracted" -type f -name "$base")
  [ -n "$file" ] || fail "msiextract gave no $base"
  cp "$file" "$current/"
done
check_files() {
  local base
  for base in sphere.exe README.md LICENSE THIRD-PARTY-NOTICES.txt; do
    cmp -s "$2/$base" "$installed/$base" || fail "$1: $base is not the installer's"
  done
  local count
  count=$(find "$installed" -type f | wc -l)
  [ "$count" = 4 ] || fail "$1: $count files in $installed, expected 4"
}
# The worked example, typed into the program: its bytes and exit code 0.
check_run() {
  local what=$1 out status=0 worked_example
  shift
  worked_example=$("$known_run" output | od -An -c)
  out=$(cd "$scratch" && "$known_run" input | "$wine" "$@" 2>"$scratch/run-err" | od -An -c) ||
    status=$?
  [ "$status" = 0 ] || fail "$what: exit code $status: $(head -c 300 "$scratch/run-err")"
  [ "$out" = "$worked_example" ] || fail "$what: output$(printf '\n%s' "$out")"
}
# One entry in the list of installed programs, with the name, the version
# and the publisher.
check_listed() {
  local programs list
  programs=$(installed_programs)
  list=$(grep -F '|||sphere' <<<"$programs" || true)
  [ "$(grep -c . <<<"$list")" = 1 ] || fail "$1: the installed programs: '$list'"
  local key details
  key="$uninstall_key\\${list%%|||*}"
  details=$(wine_query reg query "$key")
  grep -qP "^ *DisplayName\s+REG_SZ\s+sphere$" <<<"$details" || fail "$1: no DisplayName sphere"
  grep -qP "^ *DisplayVersion\s+REG_SZ\s+\Q$2\E$" <<<"$details" || fail "$1: no DisplayVersion $2"
  grep -qP "^ *Publisher\s+REG_SZ\s+the sphere developers$" <<<"$details" ||
    fail "$1: no Publisher"
}
# The PATH entries: the original ones and, when $2 is 1, the install folder
# once, appended.
check_path() {
  local expected_path
  expected_path=$(printf '%s\n' "${original_path[@]}")
  [ "$2" = 1 ] && expected_path=$(printf '%s\n%s' "$expected_path" "$install_dir")
  local now
  now=$(system_path)
  [ "$now" = "$expected_path" ] || fail "$1: the system PATH is$(printf '\n%s' "$now")"
}

original=$(system_path)
mapfile -t original_path <<<"$original"
started=$(date +%s)

removed() {
  [ ! -e "$installed" ] || fail "removed: $installed is still there"
  [ -z "$(shortcuts)" ] || fail "removed: the shortcut is still there"
  local programs
  programs=$(installed_programs)
  ! grep -qF '|||sphere' <<<"$programs" || fail "removed: still listed"
  check_path "removed" 0
}

if [ "$test_kind" = once ]; then
  msiexec /i "$(windows_path "$msi")" /qn || fail "the silent install failed"
  check_files "installed" "$current"
  check_listed "installed" "$version"
  check_path "installed" 1
  check_run "the installed program" "$install_dir"sphere.exe
  msiexec /x "$(windows_path "$msi")" /qn || fail "the silent removal failed"
  removed
  echo "$name: installed, run, removed under Wine in $(($(date +%s) - started)) s"
  exit 0
fi
[ "$test_kind" = upgrade ] || fail "unknown test $test_kind (upgrade, once)"

# Not found before the installation. (Wine's cmd ends with exit code 0 when
# it finds no such command: what tells is that nothing runs and writes.)
out=$(cd "$scratch" && printf '5\r\n\r\n' | "$wine" cmd /c sphere 2>/dev/null) || true
[ -z "$out" ] || fail "sphere is found on PATH before any installation: '$out'"

msiexec /i "$(windows_path "$msi")" /qn || fail "the silent install failed"
check_files "installed" "$current"
check_listed "installed" "$version"
check_path "installed" 1
[ "$(shortcuts | wc -l)" = 1 ] || fail "installed: Start-menu shortcuts: '$(shortcuts)'"
# The shortcut's target, as the .lnk file holds it.
strings -a "$(shortcuts)" | grep -qxF "${install_dir}sphere.exe" ||
  fail "the shortcut does not start ${install_dir}sphere.exe"
# Run from PATH before the upgrade: Wine's msi takes out an entry that it
# appended without the separator before it, and Wine's cmd ends its search
# at an empty entry, so after an upgrade under Wine the newer's entry lies
# beyond one. (The entries themselves are checked after the upgrade.)
restart_wine_server
check_run "sphere from PATH in a new cmd" cmd /c sphere
echo "installed: the files, one entry in the list of installed programs, one PATH entry," \
  "the Start-menu entry; sphere found on PATH from a new cmd: the worked example"

# The newer version: the same files, its README marked, the patch number one
# higher.
IFS=. read -r major minor patch <<<"$version"
newer_version=$major.$minor.$((patch + 1))
newer=$scratch/newer
mkdir -p "$newer" "$scratch/newer-layout/bin"
cp "$current"/* "$newer/"
echo "(a newer version, built by the installer test)" >>"$newer/README.md"
cp "$newer/sphere.exe" "$scratch/newer-layout/bin/"
cp "$newer/README.md" "$newer/LICENSE" "$newer/THIRD-PARTY-NOTICES.txt" "$scratch/newer-layout/"
newer_msi=$scratch/sphere-$newer_version-$arch.msi
cmake -DSPHERE_MSI_FILES="$scratch/newer-layout" -DSPHERE_MSI_VERSION="$newer_version" \
  -DSPHERE_MSI_ARCH="$arch" -DSPHERE_MSI_OUTPUT="$newer_msi" -DSPHERE_MSI_SOURCE_DIR="$root" \
  -P "$root/cmake/WindowsInstaller.cmake" >/dev/null || fail "the newer version was not built"

msiexec /i "$(windows_path "$newer_msi")" /qn || fail "the silent upgrade to $newer_version failed"
check_files "upgraded to $newer_version" "$newer"
check_listed "upgraded to $newer_version" "$newer_version"
check_path "upgraded to $newer_version" 1
echo "upgraded to $newer_version: the newer's files, one entry in the list of installed" \
  "programs, one PATH entry"

# Refused by the launch condition NOT WIX_DOWNGRADE_DETECTED, whose message
# the tables check reads: exit code 1603 (a fatal error), the newer version
# found and the launch conditions failed. (Wine's msi neither shows nor logs
# a launch condition's message in a silent install.)
status=0
msiexec /i "$(windows_path "$msi")" /qn /l*v "$(windows_path "$scratch/downgrade.log")" ||
  status=$?
# (A Unix exit status keeps the low byte of the Windows exit code.)
[ "$status" = $((1603 % 256)) ] ||
  fail "$version over $newer_version: exit status $status, expected $((1603 % 256)) (1603)"
newer_code=$(table "$newer_msi" Property | sed -n 's/^ProductCode\t//p')
grep -aqxF "Property(S): WIX_DOWNGRADE_DETECTED = $newer_code" "$scratch/downgrade.log" ||
  fail "$version over $newer_version: the newer version was not found"
grep -aq "Action ended .*: LaunchConditions\. Return value 0\." "$scratch/downgrade.log" ||
  fail "$version over $newer_version: not refused by the launch conditions"
check_files "after the refused downgrade" "$newer"
check_listed "after the refused downgrade" "$newer_version"
echo "$version over $newer_version refused: exit code 1603, by the downgrade's launch condition"

msiexec /x "$(windows_path "$newer_msi")" /qn || fail "the silent removal failed"
removed
echo "removed: no file, no shortcut, no PATH entry, not listed"
echo "$name: installed, run from PATH, upgraded, removed under Wine in $(($(date +%s) - started)) s"
