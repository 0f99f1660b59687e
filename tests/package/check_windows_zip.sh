#!/usr/bin/env bash
# Checks a Windows zip that the package target made:
#
#   check_windows_zip.sh ZIP VERSION
#
# Its files (the program, the README, the licence and the third-party
# notices, nothing else), and the program's PE image: marked for address
# randomisation and a non-executable stack and heap (and high-entropy
# addresses when it is 64-bit), relocations for the loader to move it, the
# image version, and the version information and the manifest read back from
# its resources.
set -euo pipefail

zip=$1 version=$2
root=$(cd "$(dirname "$0")/../.." && pwd)

fail() {
  printf 'FAILED: %s: %s\n' "$(basename "$zip")" "$*" >&2
  exit 1
}

objdump=$(command -v x86_64-w64-mingw32-objdump || command -v i686-w64-mingw32-objdump) ||
  fail "no MinGW objdump"
windres=$(command -v x86_64-w64-mingw32-windres || command -v i686-w64-mingw32-windres) ||
  fail "no MinGW windres"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unzip -q "$zip" -d "$scratch"
top=$(basename "$zip" .zip)
files=$(cd "$scratch" && find . -type f -o -type l | sort | tr '\n' ' ')
expected="./$top/LICENSE ./$top/README.md ./$top/THIRD-PARTY-NOTICES.txt ./$top/bin/sphere.exe "
[ "$files" = "$expected" ] || fail "files: got '$files', expected '$expected'"
cmp -s "$scratch/$top/LICENSE" "$root/LICENSE" || fail "LICENSE differs from the sources'"
notices=$scratch/$top/THIRD-PARTY-NOTICES.txt
for phrase in "mingw-w64-libraries/winpthreads/" "GCC RUNTIME LIBRARY EXCEPTION" "License: ZPL-2.1"; do
  grep -qF "$phrase" "$notices" || fail "the notices lack '$phrase'"
done

exe=$scratch/$top/bin/sphere.exe
headers=$("$objdump" -p "$exe")
characteristics=$(sed -n 's/^DllCharacteristics\s*\([0-9a-f]*\)$/\1/p' <<<"$headers")
[ -n "$characteristics" ] || fail "no DllCharacteristics in the headers"
# IMAGE_DLLCHARACTERISTICS_ DYNAMIC_BASE 0x40, NX_COMPAT 0x100, HIGH_ENTROPY_VA 0x20.
required=$((0x40 | 0x100))
if grep -qP '^Magic\s+020b\s+\(PE32\+\)' <<<"$headers"; then
  required=$((required | 0x20))
elif ! grep -qP '^Magic\s+010b\s+\(PE32\)' <<<"$headers"; then
  fail "neither PE32 nor PE32+"
fi
(((0x$characteristics & required) == required)) ||
  fail "DllCharacteristics 0x$characteristics lacks bits of $(printf '0x%x' "$required")"
reloc=$("$objdump" -h "$exe" | awk '$2 == ".reloc" { print $3 }')
if [ -z "$reloc" ] || ((0x$reloc == 0)); then fail "no relocation section"; fi
major=${version%%.*} rest=${version#*.}
minor=${rest%%.*}
image=$(awk '/^MajorImageVersion/ { major = $2 } /^MinorImageVersion/ { minor = $2 }
             END { print major "." minor }' <<<"$headers")
[ "$image" = "$major.$minor" ] || fail "image version $image, expected $major.$minor"

# The resources, decompiled.
resources=$("$windres" -J coff -i "$exe" -O rc) || fail "windres cannot read the resources"
IFS=. read -r v1 v2 v3 <<<"$version"
check_line() {
  grep -qE "$1" <<<"$resources" || fail "the resources lack $2"
}
check_line "^ *FILEVERSION $v1, $v2, $v3, 0\$" "FILEVERSION $v1,$v2,$v3,0"
check_line "^ *PRODUCTVERSION $v1, $v2, $v3, 0\$" "PRODUCTVERSION $v1,$v2,$v3,0"
check_line "VALUE \"FileVersion\", \"${version//./\\.}\"\$" "FileVersion $version"
check_line "VALUE \"ProductVersion\", \"${version//./\\.}\"\$" "ProductVersion $version"
check_line 'VALUE "OriginalFilename", "sphere\.exe"$' "OriginalFilename sphere.exe"
check_line 'VALUE "ProductName", "sphere"$' "ProductName sphere"
copyright=$(grep -m1 '^Copyright ' "$root/LICENSE")
grep -qF "VALUE \"LegalCopyright\", \"$copyright\"" <<<"$resources" ||
  fail "the resources lack LegalCopyright '$copyright'"
# The manifest, one resource of type 24 (RT_MANIFEST) and name 1.
check_line '^1 24 ' "a manifest"
check_line 'requestedExecutionLevel level=""asInvoker""' "the asInvoker execution level"
check_line 'supportedOS Id=""\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}""' "Windows 10 among the supported systems"
! grep -q activeCodePage <<<"$resources" || fail "the manifest names an active code page"

echo "$(basename "$zip"): files, DllCharacteristics 0x$characteristics, relocations," \
  "image version $image, version $version and manifest in the resources"
