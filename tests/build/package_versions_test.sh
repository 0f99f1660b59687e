#!/usr/bin/env bash
# tools/package-versions.sh: a record of this machine's packages checks
# clean against the machine, and a record that a later install would make
# stale (one version altered, one package gone) fails, naming each package
# with both versions.
set -euo pipefail
tool=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
record=$scratch/record

fail() {
  echo "package_versions_test: $*" >&2
  exit 1
}

"$tool" record "$record" >/dev/null
"$tool" check "$record" >/dev/null || fail "a fresh record does not check clean"

# The first recorded package given another version, and a package that is
# no longer installed (sorted in as the record is).
read -r name version < <(head -n 1 "$record")
sed -i "1s/.*/$name 0:0-planted/" "$record"
printf 'zz-planted-gone:amd64 1.0\n' >>"$record"
LC_ALL=C sort -o "$record" "$record"
if "$tool" check "$record" 2>"$scratch/err" >/dev/null; then
  fail "a record with an altered version checks clean"
fi
grep -qxF "  $name 0:0-planted -> $version" "$scratch/err" ||
  fail "the altered version is not named: $(cat "$scratch/err")"
grep -qxF "  zz-planted-gone:amd64 1.0 -> (removed)" "$scratch/err" ||
  fail "the package gone is not named: $(cat "$scratch/err")"
grep -q "packages changed since the builds began" "$scratch/err" ||
  fail "the message does not say what changed: $(cat "$scratch/err")"
echo "package_versions_test: a stale record names ${name} and the package gone"
