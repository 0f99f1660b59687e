#!/usr/bin/env bash
# Checks of the Debian package and the manual page, one per CTest test:
#
#   check_package.sh build    BUILD_DIR OUT_DIR   makes OUT_DIR/*.deb with CPack
#   check_package.sh fields   OUT_DIR VERSION     the control fields (Built-Using: the
#                                                 source packages of the static libraries
#                                                 that SPHERE_CXX, by default c++, links)
#   check_package.sh files    OUT_DIR             the file list, owners and modes
#   check_package.sh run      OUT_DIR MAN_PAGE KNOWN_RUN
#                                                 unpacks into a scratch root and runs
#                                                 the installed program on the worked
#                                                 example that KNOWN_RUN prints; the
#                                                 manual page, the licence texts of the
#                                                 copyright file and the change log
#   check_package.sh hardened OUT_DIR             the installed program's ELF hardening
#   check_package.sh lintian  OUT_DIR             no lintian tag but the overrides (skipped
#                                                 without lintian)
#   check_package.sh man      MAN_PAGE VERSION    groff's warnings and the page's width
#   check_package.sh removal  README BUILD_DIR    the README's installation into a prefix
#                                                 and its removal line, run as they stand
#                                                 with BUILD_DIR as build-release and a
#                                                 home whose path holds a blank
#
# SPHERE_RUNNER (e.g. an emulator) runs the installed program of a cross build,
# and KNOWN_RUN (tests/support/known_run.cpp, of the same build) unless
# SPHERE_KNOWN_RUN_RUNNER is set: then that runs it (empty for a native
# KNOWN_RUN beside a cross build's package).
set -euo pipefail

mode=$1
shift

fail() {
  printf 'FAILED: %s\n' "$*" >&2
  exit 1
}

# The one package in OUT_DIR.
package_in() {
  local packages=("$1"/*.deb)
  if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
    fail "expected one .deb in $1, found: ${packages[*]}"
  fi
  printf '%s\n' "${packages[0]}"
}

# The Debian architecture of an ELF file: that of the target of the table
# (cmake/targets.txt) whose elf field its header gives.
# shellcheck source=tools/targets.sh
. "$(dirname "$0")/../../tools/targets.sh"
elf_architecture() {
  local target
  target=$(elf_target "$1") || fail "$1: no target of cmake/targets.txt has its ELF header"
  target_field "$target" deb
}

case "$mode" in
  build)
    build=$1 out=$2
    rm -rf "$out"
    mkdir -p "$out"
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
      { cat "$out/cpack.log" >&2; fail "cpack"; }
    package=$(package_in "$out")
    echo "built $package"
    ;;

  fields)
    out=$1 version=$2
    package=$(package_in "$out")
    [ "$(basename "$package")" = "sphere_${version}_$(dpkg-deb -f "$package" Architecture).deb" ] ||
      fail "file name $(basename "$package")"
    # Every field the control file holds, by name: no Depends or any other
    # relation, since the program is linked statically.
    names=$(dpkg-deb -f "$package" | sed -n 's/^\([A-Za-z-]*\):.*/\1/p' | sort | tr '\n' ' ')
    expected="Architecture Built-Using Description Installed-Size Maintainer Package Priority"
    expected+=" Section Source Version "
    [ "$names" = "$expected" ] || fail "fields: got '$names', expected '$expected'"
    check_field() {
      local got
      got=$(dpkg-deb -f "$package" "$1")
      [ "$got" = "$2" ] || fail "$1: got '$got', expected '$2'"
    }
    check_field Package sphere
    check_field Version "$version"
    check_field Section utils
    check_field Priority optional
    check_field Source sphere
    # Built-Using names the source package of each static library that the
    # compiler that built the program (SPHERE_CXX, by default c++) links
    # into it, at the version installed here, and nothing else.
    expected_sources=$(
      for archive in libc.a libstdc++.a libgcc.a libgcc_eh.a; do
        path=$(${SPHERE_CXX:-c++} -print-file-name=$archive)
        [ -f "$path" ] || fail "the compiler finds no $archive"
        owner=$(dpkg-query -S "$path" 2>/dev/null || dpkg-query -S "$(realpath "$path")") ||
          fail "no package owns $path"
        dpkg-query -W -f='${source:Package} (= ${source:Version})\n' "${owner%%: *}"
      done | sort -u)
    got_sources=$(dpkg-deb -f "$package" Built-Using | sed 's/, /\n/g' | sort)
    [ "$got_sources" = "$expected_sources" ] ||
      fail "Built-Using: got '$(tr '\n' ';' <<<"$got_sources")'," \
        "expected '$(tr '\n' ';' <<<"$expected_sources")'"
    # The architecture is that of the program inside, read from its ELF header.
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    dpkg-deb -x "$package" "$scratch"
    check_field Architecture "$(elf_architecture "$scratch/usr/bin/sphere")"
    dpkg-deb -f "$package" Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<> ]+>$' ||
      fail "Maintainer is not 'Name <address>'"
    # A one-line summary, then a long description of a few lines.
    description=$(dpkg-deb -f "$package" Description)
    [ "$(head -1 <<<"$description")" = "volume and surface of a sphere from its radius" ] ||
      fail "summary: $(head -1 <<<"$description")"
    long_lines=$(tail -n +2 <<<"$description" | grep -c '^ [^ ]')
    [ "$long_lines" -ge 3 ] || fail "long description of $long_lines lines"
    if awk 'length > 80 { exit 1 }' <<<"$description"; then :; else
      fail "a description line is longer than 80 characters"
    fi
    echo "fields as expected"
    ;;

  files)
    out=$1
    package=$(package_in "$out")
    # Modes, owners and paths; sizes and times vary.
    got=$(dpkg-deb -c "$package" | awk '{ print $1, $2, $6 }')
    expected="drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/sphere
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/sphere/
-rw-r--r-- root/root ./usr/share/doc/sphere/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/sphere/copyright
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/sphere
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/sphere.1.gz"
    if [ "$got" != "$expected" ]; then
      diff <(echo "$expected") <(echo "$got") >&2 || true
      fail "file list (< expected, > got)"
    fi
    echo "file list as expected"
    ;;

  run)
    out=$1 man_page=$2 known_run=$3
    package=$(package_in "$out")
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb -x "$package" "$root"
    program=$root/usr/bin/sphere
    read -r -a runner <<<"${SPHERE_RUNNER:-}"
    read -r -a known_runner <<<"${SPHERE_KNOWN_RUN_RUNNER-${SPHERE_RUNNER:-}}"
    "${known_runner[@]}" "$known_run" output >"$root/expected"
    "${known_runner[@]}" "$known_run" input >"$root/input-crlf"
    tr -d '\r' <"$root/input-crlf" >"$root/input-lf"
    for input in input-crlf input-lf; do
      status=0
      # Through a pipe, as a parent feeds it.
      "${runner[@]}" "$program" < <(cat "$root/$input") >"$root/stdout" 2>"$root/stderr" ||
        status=$?
      [ "$status" -eq 0 ] || fail "$input: exit status $status"
      cmp -s "$root/stdout" "$root/expected" ||
        fail "$input: standard output is $(od -An -c "$root/stdout")"
      [ ! -s "$root/stderr" ] || fail "$input: standard error is $(cat "$root/stderr")"
    done
    # A failure: the report names the installed program's file name.
    status=0
    printf 'abc\n' | "${runner[@]}" "$program" >"$root/stdout" 2>"$root/stderr" || status=$?
    [ "$status" -eq 1 ] || fail "input abc: exit status $status"
    "${known_runner[@]}" "$known_run" prompt | cmp -s "$root/stdout" - ||
      fail "input abc: standard output $(cat "$root/stdout")"
    report=$(od -An -c "$root/stderr" | tr -s ' \n' ' ')
    printf 'Exception EInOutError in module sphere at 00000000.\r\nInvalid numeric input.\r\n\r\n' \
      >"$root/pattern"
    if [ "$(wc -c <"$root/stderr")" -ne "$(wc -c <"$root/pattern")" ] ||
      ! sed 's/at [0-9A-F]\{8\}\./at 00000000./' "$root/stderr" | cmp -s - "$root/pattern"; then
      fail "input abc: standard error is $report"
    fi
    # The manual page and the change log as shipped.
    zcat "$root/usr/share/man/man1/sphere.1.gz" | cmp -s - "$man_page" ||
      fail "the packaged manual page differs from $man_page"
    version=$(dpkg-deb -f "$package" Version)
    top=$(zcat "$root/usr/share/doc/sphere/changelog.gz" | head -1)
    [[ "$top" == "sphere ($version) "* ]] ||
      fail "the change log's newest entry is '$top', not version $version"
    # The copyright file holds, word for word, the full text of each licence
    # of doc/licenses/ (its lines indented by one blank, an empty line
    # written " ."; blanks and form feeds at the ends of lines aside).
    copyright=$(sed -e 's/^ //' -e 's/^\.$//' -e 's/[[:space:]]*$//' \
      "$root/usr/share/doc/sphere/copyright")
    for licence in "$(dirname "$0")"/../../doc/licenses/*; do
      text=$(sed -e 's/[[:space:]]*$//' "$licence" | sed '/./,$!d')
      [[ "$copyright" == *"$text"* ]] ||
        fail "the copyright file does not hold the text of $(basename "$licence")"
    done
    # The change log is the build's copy of doc/changelog, beside the page.
    zcat "$root/usr/share/doc/sphere/changelog.gz" | cmp -s - "$(dirname "$man_page")/changelog" ||
      fail "the packaged change log differs from $(dirname "$man_page")/changelog"
    echo "installed program, manual page, licence texts and change log as expected"
    ;;

  hardened)
    out=$1
    package=$(package_in "$out")
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb -x "$package" "$root"
    program=$root/usr/bin/sphere
    # Read from the ELF file itself: hardening-check takes a static
    # position-independent program for one without PIE.
    header=$(readelf -hW "$program")
    segments=$(readelf -lW "$program")
    dynamic=$(readelf -dW "$program")
    sections=$(readelf -SW "$program")
    stack=$(awk '$1 == "GNU_STACK" { print $7 }' <<<"$segments")
    [ -n "$stack" ] || fail "no GNU_STACK segment"
    [[ "$stack" != *E* ]] || fail "the stack is executable (GNU_STACK flags $stack)"
    relro=$(awk '$1 == "GNU_RELRO" { print $3, $6 }' <<<"$segments")
    [ -n "$relro" ] || fail "no GNU_RELRO segment"
    if ! grep -Eq '^ *Type: +DYN ' <<<"$header"; then
      # Position-independent wherever the C library has the start file of a
      # static PIE (rcrt1.o), which the compiler that built the program
      # (SPHERE_CXX, by default c++) finds; elsewhere a static program
      # that loads nothing.
      start=$(${SPHERE_CXX:-c++} -print-file-name=rcrt1.o)
      if [ "$start" != rcrt1.o ] && [ -e "$start" ]; then
        fail "not position-independent although the C library has $start:" \
          "$(grep Type: <<<"$header")"
      fi
      grep -Eq '^ *Type: +EXEC ' <<<"$header" || fail "$(grep Type: <<<"$header")"
      ! grep -Eq '^ *(INTERP|DYNAMIC) ' <<<"$segments" ||
        fail "not static: $(grep -E '^ *(INTERP|DYNAMIC) ' <<<"$segments")"
      echo "ELF program: static (the C library has no static PIE start file), GNU_RELRO," \
        "stack not executable"
      exit 0
    fi
    grep -Eq '\(FLAGS\) +.*BIND_NOW|\(FLAGS_1\) +Flags:.* NOW' <<<"$dynamic" ||
      fail "no BIND_NOW in the dynamic section"
    # The .got.plt section, when there is one, lies inside GNU_RELRO: with
    # BIND_NOW the loader fills it at start-up and then makes it read-only.
    got_plt=$(sed -n 's/^ *\[ *[0-9]*\] \.got\.plt  *[A-Z]*  *\([0-9a-f]*\) [0-9a-f]* \([0-9a-f]*\) .*/\1 \2/p' \
      <<<"$sections")
    if [ -n "$got_plt" ]; then
      read -r relro_start relro_size <<<"$relro"
      read -r got_start got_size <<<"$got_plt"
      ((0x$got_start >= relro_start && 0x$got_start + 0x$got_size <= relro_start + relro_size)) ||
        fail ".got.plt at 0x$got_start (0x$got_size bytes) lies outside GNU_RELRO ($relro)"
    fi
    echo "ELF program: position-independent, BIND_NOW, .got.plt read-only after start-up" \
      "${got_plt:+(inside GNU_RELRO)}${got_plt:-(none)}, stack not executable"
    ;;

  lintian)
    out=$1
    package=$(package_in "$out")
    if ! command -v lintian >/dev/null; then
      echo "lintian is not installed"
      exit 77
    fi
    # Any tag fails, down to the informational and pedantic ones; an override
    # in doc/lintian-overrides states its reason.
    lintian --display-info --pedantic --fail-on error,warning,info,pedantic "$package"
    echo "lintian: no tag but the overrides"
    ;;

  man)
    page=$1 version=$2
    head -1 "$page" | grep -q "\"sphere $version\"" || fail "the page's title line lacks the version"
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff: $warnings"
    # Rendered for a terminal of 80 columns as man does it (line length 78),
    # no line may be wider.
    wide=$(groff -man -Tascii -rLL=78n -P-cbou "$page" 2>&1 | awk 'length > 80')
    [ -z "$wide" ] || fail "lines wider than 80 columns: $wide"
    echo "manual page: no warning, no line over 80 columns"
    ;;

  removal)
    readme=$1 build=$2
    # The two lines of the README's installation into a prefix: the
    # installation and the removal after it.
    install_line=$(grep -m1 '^cmake --install build-release --strip --prefix ~/.local$' "$readme") ||
      fail "no installation into ~/.local in $readme"
    removal_line=$(sed -n '/^cmake --install build-release --strip --prefix ~\/.local$/,/^```$/p' \
      "$readme" | grep -m1 'install_manifest\.txt') || fail "no removal line in $readme"
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    ln -s "$(cd "$build" && pwd)" "$scratch/build-release"
    # The home, and so the prefix ~/.local, holds a blank; beside them a file
    # named as the path's part before the blank, another in the home, and a
    # program of another package in the prefix's bin/.
    home="$scratch/X/my dir"
    mkdir -p "$home/.local/bin"
    echo decoy >"$scratch/X/my"
    echo profile >"$home/.profile"
    echo other >"$home/.local/bin/other"
    (cd "$scratch" && HOME=$home sh -c "$install_line") >"$scratch/install.log" 2>&1 ||
      { cat "$scratch/install.log" >&2; fail "the installation: $install_line"; }
    manifest=$scratch/build-release/install_manifest.txt
    installed=$(grep -c . "$manifest")
    if [ "$installed" -lt 4 ] || [ ! -x "$home/.local/bin/sphere" ]; then
      fail "installed: $(tr '\n' ' ' <"$manifest")"
    fi
    (cd "$scratch" && HOME=$home sh -c "$removal_line") || fail "the removal: $removal_line"
    while IFS= read -r path || [ -n "$path" ]; do
      [ ! -e "$path" ] || fail "left after the removal: $path"
    done <"$manifest"
    if [ "$(cat "$scratch/X/my")" != decoy ] || [ "$(cat "$home/.profile")" != profile ] ||
      [ "$(cat "$home/.local/bin/other")" != other ]; then
      fail "the removal took a file it did not install: $(cd "$scratch" && find X | sort | tr '\n' ' ')"
    fi
    empty=$(find "$scratch" -type d -empty)
    [ -z "$empty" ] || fail "the removal left empty folders: $empty"
    left=$(cd "$scratch" && find X | sort | tr '\n' ' ')
    [ "$left" = "X X/my X/my dir X/my dir/.local X/my dir/.local/bin X/my dir/.local/bin/other X/my dir/.profile " ] ||
      fail "after the removal: $left"
    echo "the README's removal took the $installed files it installed into '$home/.local'" \
      "and the folders they left empty, and nothing else"
    ;;

  *)
    fail "unknown mode $mode"
    ;;
esac
