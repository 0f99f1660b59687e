#!/usr/bin/env bash
# tools/explain-difference.py on a difference it exists to explain: two
# builds of a small Debian package whose program differs in one constant.
# From diffoscope's report it must name the package, the chain down to the
# program inside it, and the program's one differing section.
# Usage: explain_difference_test.sh TOOL COMPILER (C or C++: the source is both)
set -euo pipefail
tool=$1
compiler=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

fail() {
  echo "explain_difference_test: $*" >&2
  [ -f explained ] && cat explained >&2
  exit 1
}

for build in one two; do
  mkdir -p "$build" "src-$build" "root-$build/usr/bin" "root-$build/DEBIAN"
  printf '%s\n' 'extern const char kWhich[];' "const char kWhich[] = \"build $build\";" \
    'int main(int count, char** words) { return kWhich[count] == words[0][0]; }' \
    >"src-$build/probe.c"
  "$compiler" -O2 -s -Wl,--build-id=none -o "root-$build/usr/bin/probe" "src-$build/probe.c"
  printf '%s\n' 'Package: probe' 'Version: 1' 'Architecture: all' \
    'Maintainer: sphere <sphere@example.invalid>' 'Description: probe' >"root-$build/DEBIAN/control"
  SOURCE_DATE_EPOCH=0 dpkg-deb --root-owner-group --build "root-$build" "$build/probe_1_all.deb" \
    >/dev/null
  touch -d @0 "$build" "$build/probe_1_all.deb"
done
status=0
diffoscope --exclude-directory-metadata=yes --json report.json one two >/dev/null || status=$?
[ "$status" -eq 1 ] || fail "diffoscope's status is $status, not 1 (different)"
"$tool" one two report.json >explained

grep -q '^probe_1_all.deb: first difference in data.tar[^ ]* > data.tar > ./usr/bin/probe ' explained ||
  fail "the package and the chain to the program are not named"
grep -q '^  ./usr/bin/probe is a program (ELF.*): 1 of its [0-9]* sections differ: .rodata (contents)$' \
  explained || fail "the program's one differing section is not named"
grep -q '^    +.*build tw$' explained || fail "diffoscope's own comparison is not shown"
echo "explain_difference_test: the package, the program and its section named"
