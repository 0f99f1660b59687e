#!/usr/bin/env bash
# Checks a Windows installer that the package target made:
#
#   check_windows_msi.sh tables MSI VERSION
#       its database, read with msiinfo: the name with the architecture,
#       version and publisher, the upgrade code of its architecture, a
#       per-machine installation into Program Files\sphere (the x64 folder
#       for win64), the four files, the PATH entry and its two actions, the
#       Start-menu shortcut to the program under the product's name with the
#       icon, the entry in the list of installed programs (the icon, an
#       .ico of 16x16 and 32x32 images; the help link and the install folder
#       set once the folder is known; neither Change nor Repair), the
#       refusal of a downgrade, and a package code and a time that are not
#       the clock's
#   check_windows_msi.sh wine MSI VERSION upgrade|once
#       the installer under Wine, in the Wine session that the caller has
#       started (tools/cross/wine-session.sh: WINEPREFIX, WINELOADER and
#       WINESERVER set). "once": silent install, the files in place, the
#       entry in the list of installed programs and the Start-menu entry (as
#       below), the program run from there with the worked example, the
#       system PATH entry, silent removal leaving nothing. "upgrade": silent
#       install, the files in place, one entry in the list of installed
#       programs (its name, version, publisher, icon, help link and install
#       folder, no Change or Repair), one PATH entry, the Start-menu entry
#       (its name, target and icon), and `sphere` found on PATH from a new
#       cmd once the server has restarted, with the worked example's bytes;
#       then a newer version (built here from the same files, its patch
#       number one higher and its README marked) installed over it: the
#       newer's files, one entry in the list, one PATH entry; this one
#       refused over the newer (exit code 1603, by the launch condition that
#       holds its message); then silent removal: no file, no shortcut, no
#       PATH entry, no entry in the list.
#   check_windows_msi.sh side-by-side MSI64 MSI32 VERSION
#       both installers in one 64-bit prefix (the session's), as on 64-bit
#       Windows, both orders: the x64 program installed, then the 32-bit
#       one; both whole (each one's files, Start-menu entry, entry in the
#       list of installed programs in its registry view, PATH entry); the
#       32-bit one removed: the x64 program still whole, and run from its
#       folder with the worked example's bytes; then removed, nothing left.
#       The same with the 32-bit program first and the x64 one removed.
#
# The architecture is the one in the installer's name (-win64.msi or
# -win32.msi). The worked example comes from the native build's known_run
# (SPHERE_KNOWN_RUN, which tools/cross/common.sh exports).
set -euo pipefail

mode=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
declare -A msis=()
if [ "$mode" = side-by-side ]; then
  msis[win64]=$2 msis[win32]=$3 version=$4
else
  msi=$2 version=$3
fi
name=$(basename "${msi:-${msis[win64]}}")

fail() {
  printf 'FAILED: %s: %s\n' "$name" "$*" >&2
  exit 1
}

# The architecture of an installer, from its name.
msi_arch() {
  case $(basename "$1") in
    *-win64.msi) echo win64 ;;
    *-win32.msi) echo win32 ;;
    *) fail "neither -win64.msi nor -win32.msi" ;;
  esac
}
# The name of a product, the same in the list of installed programs and on
# its Start-menu entry.
product_name() {
  case $1 in
    win64) echo "sphere (64-bit)" ;;
    win32) echo "sphere (32-bit)" ;;
  esac
}
if [ "$mode" = side-by-side ]; then
  for arch in win64 win32; do
    [ "$(msi_arch "${msis[$arch]}")" = "$arch" ] || fail "${msis[$arch]} is not the $arch installer"
    [ -f "${msis[$arch]}" ] || fail "${msis[$arch]}: no such installer"
  done
else
  arch=$(msi_arch "$msi")
  msis[$arch]=$msi
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# table MSI TABLE: the table's rows, tab-separated, without its three header
# lines. (msiinfo writes the streams of a table's binary column, the Icon
# table's, into a folder named after the table in the working folder: it
# runs in the scratch folder.)
table() {
  local file
  file=$(realpath "$1")
  (cd "$scratch" && msiinfo export "$file" "$2" 2>/dev/null) | tail -n +4 | tr -d '\r'
}
# expect_row MSI TABLE ROW WHAT: the table holds the row (tab-separated).
expect_row() {
  table "$1" "$2" | grep -qxF -- "$3" || fail "$4 (table $2 lacks '$3')"
}

# The installer's icon as Windows reads it: an icon directory (not a
# cursor's) of two images, 16x16 and 32x32 pixels at 32 bits; each image's
# entry, its size and offset, its header (the height counts the mask's rows
# too), the pixels and the mask with its rows padded to four bytes, one
# image after the other to the file's end; round, the corners transparent
# and the centre opaque.
check_icon() {
  local icon=$scratch/sphere.ico
  msiinfo extract "$msi" Icon.sphere.ico >"$icon"
  # u8/u16/u32 OFFSET: the little-endian number there.
  u8() { od -An -tu1 -j "$1" -N 1 "$icon" | tr -d ' '; }
  u16() { od -An -tu2 -j "$1" -N 2 --endian=little "$icon" | tr -d ' '; }
  u32() { od -An -tu4 -j "$1" -N 4 --endian=little "$icon" | tr -d ' '; }
  alpha() { u8 "$1"; }
  local directory
  directory="$(u16 0) $(u16 2) $(u16 4)"
  [ "$directory" = "0 1 2" ] || fail "the icon's directory: '$directory', expected two icons"
  local next=38 entry size bytes offset header
  for entry in 0 1; do
    size=$((16 << entry))
    local at=$((6 + 16 * entry)) described
    described="$(u8 "$at") $(u8 $((at + 1))) $(u8 $((at + 2))) $(u8 $((at + 3)))"
    described+=" $(u16 $((at + 4))) $(u16 $((at + 6)))"
    [ "$described" = "$size $size 0 0 1 32" ] ||
      fail "the icon's entry $entry: '$described', expected ${size}x$size, 1 plane, 32 bits"
    bytes=$(u32 $((at + 8)))
    offset=$(u32 $((at + 12)))
    [ "$offset" = "$next" ] || fail "icon image $size: at $offset, expected $next"
    local words=$(((size + 31) / 32)) mask_row
    mask_row=$((words * 4))
    [ "$bytes" = $((40 + size * size * 4 + mask_row * size)) ] ||
      fail "icon image $size: $bytes bytes"
    header="$(u32 "$offset") $(u32 $((offset + 4))) $(u32 $((offset + 8))) $(u16 $((offset + 12)))"
    header+=" $(u16 $((offset + 14))) $(u32 $((offset + 16))) $(u32 $((offset + 20)))"
    [ "$header" = "40 $size $((2 * size)) 1 32 0 $((bytes - 40))" ] ||
      fail "icon image $size: header '$header'"
    local pixels=$((offset + 40)) row=$((size * 4)) last=$((size - 1))
    local corners
    corners="$(alpha $((pixels + 3))) $(alpha $((pixels + last * 4 + 3)))"
    corners+=" $(alpha $((pixels + last * row + 3))) $(alpha $((pixels + last * row + last * 4 + 3)))"
    [ "$corners" = "0 0 0 0" ] || fail "icon image $size: the corners' alpha is '$corners'"
    local half=$((size / 2))
    [ "$(alpha $((pixels + half * row + half * 4 + 3)))" = 255 ] ||
      fail "icon image $size: the centre is not opaque"
    next=$((offset + bytes))
  done
  [ "$(stat -c %s "$icon")" = "$next" ] || fail "the icon holds $(stat -c %s "$icon") bytes, expected $next"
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
  local tab=$'\t' product
  product=$(product_name "$arch")
  expect_row "$msi" Property "ProductName${tab}$product" "the product's name"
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
  table "$msi" Shortcut |
    grep -qP "^StartMenuShortcut\tProgramMenuFolder\t\Q$product\E\tProgram\t\[#sphere\.exe\]\t[^\t]*\t[^\t]+\t\tsphere\.ico\t0\t" ||
    fail "no Start-menu shortcut '$product' to the program, with a description and the icon"
  expect_row "$msi" Icon "sphere.ico${tab}Icon.sphere.ico" "the icon"
  check_icon
  expect_row "$msi" Property "ARPPRODUCTICON${tab}sphere.ico" "the icon in the list of programs"
  expect_row "$msi" Property "ARPNOMODIFY${tab}1" "no Change in the list of programs"
  expect_row "$msi" Property "ARPNOREPAIR${tab}1" "no Repair in the list of programs"
  # Each set by a custom action (type 51, a property set to a formatted
  # text; wixl adds the flag 2048) once the costing has resolved INSTALLDIR.
  expect_row "$msi" CustomAction "SetInstallLocation${tab}2099${tab}ARPINSTALLLOCATION${tab}[INSTALLDIR]${tab}" \
    "the install folder in the list of programs"
  expect_row "$msi" CustomAction "SetHelpLink${tab}2099${tab}ARPHELPLINK${tab}file:///[INSTALLDIR]README.md${tab}" \
    "the help link: the README in the install folder"
  local sequence costed
  sequence=$(table "$msi" InstallExecuteSequence)
  costed=$(sed -n 's/^CostFinalize\t\t//p' <<<"$sequence")
  for action in SetInstallLocation SetHelpLink; do
    local at
    at=$(sed -n "s/^$action\t\t//p" <<<"$sequence")
    if [ -z "$at" ] || [ "$at" -le "$costed" ] || [ "$at" -ge 6100 ]; then
      fail "$action at '$at' in the execute sequence: not after CostFinalize ($costed)" \
        "and before RegisterProduct (6100)"
    fi
  done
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
  echo "$name: '$product' $version by the sphere developers, upgrade code $upgrade_code," \
    "per-machine into $folder\\sphere, four files, the PATH entry, the Start-menu shortcut" \
    "with the icon, icon, help link and install folder in the list of programs, no Change" \
    "or Repair, the downgrade refused, package code and time not the clock's"
}

if [ "$mode" = tables ]; then
  check_tables
  exit 0
fi
[ "$mode" = wine ] || [ "$mode" = side-by-side ] || fail "unknown mode $mode (tables, wine, side-by-side)"
test_kind=${4:-}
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
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
products_key='HKLM\Software\Classes\Installer\Products'

# The Program Files folder of an architecture's programs in the session's
# prefix: a 32-bit program's on 64-bit Windows is Program Files (x86).
program_files() {
  if [ "$1" = win32 ] && [ "$WINEARCH" = win64 ]; then
    echo 'Program Files (x86)'
  else
    echo 'Program Files'
  fi
}
# The registry view in which an architecture's entry in the list of
# installed programs lies: Windows Installer writes a 32-bit package's into
# the 32-bit view (Wow6432Node on 64-bit Windows).
registry_view() {
  if [ "$1" = win32 ]; then echo /reg:32; else echo /reg:64; fi
}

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
# The Start-menu shortcuts, one a line: those of the common Programs folder,
# where a per-machine installation puts them on Windows, and the user's,
# where Wine's msi puts them (it takes ProgramMenuFolder as the user's).
shortcuts() {
  find "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" \
    "$drive_c/users" -path '*/Start Menu/Programs/*.lnk' 2>/dev/null | sort
}
# The installer in hand, set by use: its file and name, its architecture,
# its product's name and code, its install folder in the prefix (Unix and
# Windows), the registry view of its entry, and a copy of its files.
declare -A files_of=()
use() {
  arch=$1
  msi=${msis[$arch]}
  name=$(basename "$msi")
  product=$(product_name "$arch")
  product_code=$(table "$msi" Property | sed -n 's/^ProductCode\t//p')
  local folder
  folder=$(program_files "$arch")
  installed=$drive_c/$folder/sphere
  install_dir="C:\\$folder\\sphere\\"
  view=$(registry_view "$arch")
  current=${files_of[$arch]:-}
  if [ -z "$current" ]; then
    current=$scratch/files-$arch
    files_of[$arch]=$current
    mkdir "$current"
    msiextract -C "$scratch/extracted-$arch" "$msi" >/dev/null
    local base file
    for base in sphere.exe README.md LICENSE THIRD-PARTY-NOTICES.txt; do
      file=$(find "$scratch/extracted-$arch" -type f -name "$base")
      [ -n "$file" ] || fail "msiextract gave no $base"
      cp "$file" "$current/"
    done
    msiinfo extract "$msi" Icon.sphere.ico >"$current/sphere.ico"
  fi
}

# The installed files against those of an installer, laid out flat in a
# folder: check_files WHAT FOLDER.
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
# One entry in the list of installed programs under the product's name,
# its key the product's code in the product's registry view, with the name,
# the version (VERSION) and the publisher, the icon (the installer's, where
# the product's registration names it), the help link (the README in the
# install folder), the install folder, and no Change or Repair.
check_listed() {
  local what=$1 listed_version=$2 programs list
  programs=$(installed_programs)
  list=$(grep -F "|||$product" <<<"$programs" || true)
  [ "$list" = "$product_code|||$product" ] ||
    fail "$what: the installed programs under '$product': '$list'"
  local key details
  key="$uninstall_key\\$product_code"
  details=$(wine_query reg query "$key" "$view")
  expect_value() {
    grep -qP "^ *\\Q$1\\E\\s+$2\\s+\\Q$3\\E$" <<<"$details" ||
      fail "$what: no $1 '$3' in $key ($view)$(printf '\n%s' "$details")"
  }
  expect_value DisplayName REG_SZ "$product"
  expect_value DisplayVersion REG_SZ "$listed_version"
  expect_value Publisher REG_SZ "the sphere developers"
  expect_value HelpLink REG_SZ "file:///${install_dir}README.md"
  expect_value InstallLocation REG_SZ "$install_dir"
  expect_value NoModify REG_DWORD 0x1
  expect_value NoRepair REG_DWORD 0x1
  # The icon: the product's registration (under its packed code, the GUID's
  # hex digits in the order Windows Installer keeps them) names the file
  # that the list shows, which holds the installer's icon.
  local hex packed="" i
  hex=${product_code//[\{\}-]/}
  for i in 7 6 5 4 3 2 1 0 11 10 9 8 15 14 13 12; do packed+=${hex:$i:1}; done
  for ((i = 16; i < 32; i += 2)); do packed+=${hex:$((i + 1)):1}${hex:$i:1}; done
  local registration icon
  registration=$(wine_query reg query "$products_key\\$packed" /v ProductIcon)
  icon=$(sed -n 's/^ *ProductIcon *REG_SZ *//p' <<<"$registration")
  [ -n "$icon" ] || fail "$what: no ProductIcon in $products_key\\$packed"
  local icon_file
  icon_file=$drive_c/$(sed -e 's/^[Cc]:\\//' -e 's/\\/\//g' <<<"$icon")
  cmp -s "$current/sphere.ico" "$icon_file" ||
    fail "$what: the icon $icon is not the installer's"
}
# The PATH entries: the original ones, then the install folders given
# (Windows paths), appended in that order: check_path WHAT [FOLDER...].
check_path() {
  local what=$1 expected_path
  shift
  expected_path=$(printf '%s\n' "${original_path[@]}" "$@")
  local now
  now=$(system_path)
  [ "$now" = "$expected_path" ] || fail "$what: the system PATH is$(printf '\n%s' "$now")"
}
# The product's Start-menu entry: one shortcut under its name, to its
# program, with the icon of the product's registration.
check_shortcut() {
  local found
  found=$(shortcuts | grep -F "/Start Menu/Programs/$product.lnk" || true)
  if [ -z "$found" ] || [ "$(wc -l <<<"$found")" != 1 ]; then
    fail "$1: Start-menu shortcuts '$product.lnk': '$found'"
  fi
  # The shortcut's target and its icon, as the .lnk file holds them.
  strings -a "$found" | grep -qxF "${install_dir}sphere.exe" ||
    fail "$1: the shortcut does not start ${install_dir}sphere.exe"
  strings -a -el "$found" | grep -qF "\\Installer\\$product_code\\sphere.ico" ||
    fail "$1: the shortcut's icon is not the product's sphere.ico"
}
# The Start-menu shortcuts are exactly those of the products given.
check_shortcuts() {
  local what=$1 expected="" arch_name
  shift
  for arch_name in "$@"; do expected+="$(product_name "$arch_name").lnk"$'\n'; done
  local now
  now=$(shortcuts | sed 's|.*/||' | sort)
  [ "$now" = "$(sed '/^$/d' <<<"$expected" | sort)" ] ||
    fail "$what: the Start-menu shortcuts are '$now'"
}
# The product is installed whole: its files, its entry in the list, its
# shortcut.
check_whole() {
  check_files "$1" "$current"
  check_listed "$1" "$version"
  check_shortcut "$1"
}
# The product is gone: no file, no shortcut, no entry in the list.
check_gone() {
  [ ! -e "$installed" ] || fail "$1: $installed is still there"
  ! shortcuts | grep -qF "/Start Menu/Programs/$product.lnk" ||
    fail "$1: the shortcut '$product.lnk' is still there"
  local programs
  programs=$(installed_programs)
  ! grep -qF "|||$product" <<<"$programs" || fail "$1: still listed"
}

original=$(system_path)
mapfile -t original_path <<<"$original"
started=$(date +%s)

if [ "$mode" = side-by-side ]; then
  [ "$WINEARCH" = win64 ] || fail "the two installers side by side need a 64-bit prefix"
  # Both installed, FIRST then SECOND; SECOND removed, FIRST whole and its
  # program run; FIRST removed: side_by_side FIRST SECOND.
  side_by_side() {
    local first=$1 second=$2 first_dir second_dir
    use "$first"
    first_dir=$install_dir
    msiexec /i "$(windows_path "$msi")" /qn || fail "the silent install failed"
    use "$second"
    second_dir=$install_dir
    msiexec /i "$(windows_path "$msi")" /qn || fail "the silent install beside $first failed"
    local both="both installed ($first first)"
    check_whole "$both"
    use "$first"
    check_whole "$both"
    check_shortcuts "$both" "$first" "$second"
    check_path "$both" "$first_dir" "$second_dir"

    use "$second"
    msiexec /x "$(windows_path "$msi")" /qn || fail "the silent removal beside $first failed"
    local after="$second removed beside $first"
    check_gone "$after"
    use "$first"
    check_whole "$after"
    check_shortcuts "$after" "$first"
    check_path "$after" "$first_dir"
    check_run "$after: the program" "${install_dir}sphere.exe"

    msiexec /x "$(windows_path "$msi")" /qn || fail "the silent removal failed"
    check_gone "$first removed"
    check_shortcuts "$first removed"
    check_path "$first removed"
    echo "$(product_name "$first") then $(product_name "$second"): both whole; the second" \
      "removed: the first whole (files, Start-menu entry, entry in the list, PATH entry)" \
      "and its program run; removed, nothing left"
  }
  side_by_side win64 win32
  side_by_side win32 win64
  echo "the two installers side by side, both orders, under Wine in $(($(date +%s) - started)) s"
  exit 0
fi

use "$arch"
if [ "$test_kind" = once ]; then
  msiexec /i "$(windows_path "$msi")" /qn || fail "the silent install failed"
  check_whole "installed"
  check_path "installed" "$install_dir"
  check_run "the installed program" "$install_dir"sphere.exe
  msiexec /x "$(windows_path "$msi")" /qn || fail "the silent removal failed"
  check_gone "removed"
  check_shortcuts "removed"
  check_path "removed"
  echo "$name: installed, run, removed under Wine in $(($(date +%s) - started)) s"
  exit 0
fi
[ "$test_kind" = upgrade ] || fail "unknown test $test_kind (upgrade, once)"

# Not found before the installation. (Wine's cmd ends with exit code 0 when
# it finds no such command: what tells is that nothing runs and writes.)
out=$(cd "$scratch" && printf '5\r\n\r\n' | "$wine" cmd /c sphere 2>/dev/null) || true
[ -z "$out" ] || fail "sphere is found on PATH before any installation: '$out'"

msiexec /i "$(windows_path "$msi")" /qn || fail "the silent install failed"
check_whole "installed"
check_shortcuts "installed" "$arch"
check_path "installed" "$install_dir"
# Run from PATH before the upgrade: Wine's msi takes out an entry that it
# appended without the separator before it, and Wine's cmd ends its search
# at an empty entry, so after an upgrade under Wine the newer's entry lies
# beyond one. (The entries themselves are checked after the upgrade.)
restart_wine_server
check_run "sphere from PATH in a new cmd" cmd /c sphere
echo "installed: the files, one entry in the list of installed programs with its icon, help" \
  "link and install folder and no Change or Repair, one PATH entry, the Start-menu entry;" \
  "sphere found on PATH from a new cmd: the worked example"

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
older_msi=$msi
msis[$arch]=$newer_msi
files_of[$arch]=$newer
msiinfo extract "$newer_msi" Icon.sphere.ico >"$newer/sphere.ico"
use "$arch"

msiexec /i "$(windows_path "$msi")" /qn || fail "the silent upgrade to $newer_version failed"
check_files "upgraded to $newer_version" "$newer"
check_listed "upgraded to $newer_version" "$newer_version"
check_shortcut "upgraded to $newer_version"
check_shortcuts "upgraded to $newer_version" "$arch"
check_path "upgraded to $newer_version" "$install_dir"
echo "upgraded to $newer_version: the newer's files, one entry in the list of installed" \
  "programs, one PATH entry, the Start-menu entry"

# Refused by the launch condition NOT WIX_DOWNGRADE_DETECTED, whose message
# the tables check reads: exit code 1603 (a fatal error), the newer version
# found and the launch conditions failed. (Wine's msi neither shows nor logs
# a launch condition's message in a silent install.)
status=0
msiexec /i "$(windows_path "$older_msi")" /qn /l*v "$(windows_path "$scratch/downgrade.log")" ||
  status=$?
# (A Unix exit status keeps the low byte of the Windows exit code.)
[ "$status" = $((1603 % 256)) ] ||
  fail "$version over $newer_version: exit status $status, expected $((1603 % 256)) (1603)"
grep -aqxF "Property(S): WIX_DOWNGRADE_DETECTED = $product_code" "$scratch/downgrade.log" ||
  fail "$version over $newer_version: the newer version was not found"
grep -aq "Action ended .*: LaunchConditions\. Return value 0\." "$scratch/downgrade.log" ||
  fail "$version over $newer_version: not refused by the launch conditions"
check_files "after the refused downgrade" "$newer"
check_listed "after the refused downgrade" "$newer_version"
echo "$version over $newer_version refused: exit code 1603, by the downgrade's launch condition"

msiexec /x "$(windows_path "$msi")" /qn || fail "the silent removal failed"
check_gone "removed"
check_shortcuts "removed"
check_path "removed"
echo "removed: no file, no shortcut, no PATH entry, not listed"
echo "$(basename "$older_msi"): installed, run from PATH, upgraded, removed under Wine in $(($(date +%s) - started)) s"
