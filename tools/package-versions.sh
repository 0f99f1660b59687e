#!/usr/bin/env bash
# The versions of the installed Debian packages, recorded when the test
# command first compiles and compared before its packages are: a build made
# with one C library and one made with another differ for a reason that is
# not the project's, and the comparison would say only that they differ.
#
# Usage: tools/package-versions.sh record FILE   writes "NAME VERSION" lines
#        tools/package-versions.sh check FILE    fails, naming each one, when
#                                                a package in FILE has another
#                                                version now or is gone
# Packages installed after the record (the cross tools) are not compared:
# only a change to what was there when the builds began matters.
set -euo pipefail

installed() {
  dpkg-query -W -f '${db:Status-Status} ${binary:Package} ${Version}\n' |
    awk '$1 == "installed" { print $2, $3 }' | LC_ALL=C sort
}

case "${1:-}:${2:-}" in
record:?*)
  installed >"$2"
  echo "package-versions: $(wc -l <"$2") installed packages recorded in $2"
  ;;
check:?*)
  [ -s "$2" ] || { echo "package-versions: no record in $2" >&2; exit 2; }
  changed=$(LC_ALL=C join -a 1 -e '(removed)' -o 0,1.2,2.2 "$2" <(installed) |
    awk '$2 != $3 { printf "  %s %s -> %s\n", $1, $2, $3 }')
  if [ -n "$changed" ]; then
    printf '%s\n%s\n' "package-versions: packages changed since the builds began (a build before" \
      "and one after used different ones, so they cannot be compared):" >&2
    printf '%s\n' "$changed" >&2
    exit 1
  fi
  echo "package-versions: the $(wc -l <"$2") packages recorded in $2 are as they were"
  ;;
*)
  echo "usage: tools/package-versions.sh record|check FILE" >&2
  exit 2
  ;;
esac
