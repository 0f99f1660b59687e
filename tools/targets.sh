#!/usr/bin/env bash
# The table of targets (cmake/targets.txt) for the scripts. Sourced, it
# gives:
#
#   targets [FIELD=VALUE...]    the names of the targets whose fields match,
#                               in the table's order (targets system=linux)
#   target_field NAME FIELD     one field of a target (name system triple
#                               runs deb suites extended compiler rpm elf)
#   target_sysroot NAME         a Linux target's C library, /usr/<triple>
#   target_runner NAME          the words that run its programs here (the
#                               emulator with its sysroot, the Wine loader)
#   elf_key FILE                what an ELF file's header says, in the form
#                               of the table's elf field (62/64/le)
#   elf_target FILE             the target whose elf field that is
#
# Run, it prints what is made from the table:
#
#   tools/targets.sh presets    the target presets (cmake/target-presets.json)
#   tools/targets.sh check      fails when cmake/target-presets.json or a
#                               toolchain file's reading of the table differs
#                               from the table (the Targets.Table test)
#   tools/targets.sh release    fails when the change log's newest entry
#                               (doc/changelog, which both packages carry)
#                               or the README's platform table names other
#                               packages or targets than the table (the
#                               Targets.Release test)
#   tools/targets.sh list [FIELD=VALUE...]
#                               the names, one a line
#   tools/targets.sh elf-target FILE
#                               the target of an ELF program (elf_target)
targets_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
targets_table=$targets_root/cmake/targets.txt
targets_fields=(name system triple runs deb suites extended compiler rpm elf)

# The table's lines without comments, fields separated by one blank.
targets_rows() { sed -e 's/#.*//' -e '/^[[:space:]]*$/d' -e 's/[[:space:]][[:space:]]*/ /g' "$targets_table"; }

targets_index() {
  local i
  for i in "${!targets_fields[@]}"; do
    [ "${targets_fields[$i]}" = "$1" ] && { echo "$i"; return 0; }
  done
  echo "targets: no field $1 (${targets_fields[*]})" >&2
  return 2
}

targets() {
  local fields match condition
  while read -r -a fields; do
    match=1
    for condition in "$@"; do
      [ "${fields[$(targets_index "${condition%%=*}")]}" = "${condition#*=}" ] || match=0
    done
    [ "$match" = 1 ] && echo "${fields[0]}"
  done < <(targets_rows)
  return 0
}

target_field() {
  local fields index
  index=$(targets_index "$2") || return 2
  while read -r -a fields; do
    if [ "${fields[0]}" = "$1" ]; then
      echo "${fields[$index]}"
      return 0
    fi
  done < <(targets_rows)
  echo "targets: no target $1 in cmake/targets.txt ($(targets | tr '\n' ' '))" >&2
  return 2
}

target_sysroot() { echo "/usr/$(target_field "$1" triple)"; }

target_runner() {
  local runs
  runs=$(target_field "$1" runs) || return 2
  case $runs in
    native) echo "" ;;
    wine64) echo /usr/lib/wine/wine64 ;;
    wine32) echo /usr/lib/wine/wine ;;
    *) echo "$runs -L $(target_sysroot "$1")" ;;
  esac
}

# The header's class (EI_CLASS), byte order (EI_DATA) and machine
# (e_machine), and for 32-bit ARM (machine 40) the float ABI of its flags:
# EF_ARM_ABI_FLOAT_HARD (0x400, in e_flags at byte 36) for the floating-point
# arguments in VFP registers (Debian's armhf), soft-float calls without it.
elf_key() {
  local bytes machine class order key
  read -r -a bytes < <(od -An -tu1 -w40 -N40 "$1")
  if [ "${bytes[0]:-} ${bytes[1]:-} ${bytes[2]:-} ${bytes[3]:-}" != "127 69 76 70" ]; then
    echo "targets: $1 is not an ELF file" >&2
    return 2
  fi
  case ${bytes[4]} in 1) class=32 ;; 2) class=64 ;; *) class="class${bytes[4]}" ;; esac
  case ${bytes[5]} in
    1)
      order=le
      machine=$((bytes[18] + 256 * bytes[19]))
      ;;
    2)
      order=be
      machine=$((256 * bytes[18] + bytes[19]))
      ;;
    *)
      echo "targets: $1 has no byte order known (EI_DATA ${bytes[5]})" >&2
      return 2
      ;;
  esac
  key=$machine/$class/$order
  if [ "$machine" = 40 ]; then
    local flag_byte=${bytes[37]}
    [ "$order" = be ] && flag_byte=${bytes[38]}
    if ((flag_byte & 4)); then key+=/hard; else key+=/soft; fi
  fi
  echo "$key"
}

elf_target() {
  local key name
  key=$(elf_key "$1") || return 2
  name=$(targets elf="$key")
  if [ -z "$name" ]; then
    echo "targets: no target in cmake/targets.txt for the ELF program $1 ($key)" >&2
    return 2
  fi
  echo "$name"
}

# The presets of the cross targets: a configure preset on the hidden one of
# its system (cmake/cross-presets.json), with the tests built where suites run, and
# a build preset.
targets_presets() {
  local name system triple runs suites tests first=1
  echo '{'
  echo '  "version": 6,'
  echo '  "include": ["cross-presets.json"],'
  echo '  "configurePresets": ['
  for name in $(targets system=linux) $(targets system=windows); do
    system=$(target_field "$name" system)
    triple=$(target_field "$name" triple)
    runs=$(target_field "$name" runs)
    suites=$(target_field "$name" suites)
    tests=ON
    [ "$suites" = e2e ] && tests=OFF
    [ $first = 1 ] || echo ','
    first=0
    printf '    { "name": "%s", "inherits": "cross-%s", "displayName": "%s, run under %s (build-%s/)", ' \
      "$name" "$system" "$triple" "$runs" "$name"
    printf '"cacheVariables": { "SPHERE_TARGET": "%s", "SPHERE_TESTS": "%s" } }' "$name" "$tests"
  done
  printf '\n  ],\n'
  echo '  "buildPresets": ['
  first=1
  for name in $(targets system=linux) $(targets system=windows); do
    [ $first = 1 ] || echo ','
    first=0
    printf '    { "name": "%s", "configurePreset": "%s", "jobs": 2 }' "$name" "$name"
  done
  printf '\n  ]\n}\n'
}

targets_check() {
  local failed=0 name
  if ! diff -u "$targets_root/cmake/target-presets.json" <(targets_presets); then
    echo "targets: cmake/target-presets.json is not the table's; write it with" \
      "tools/targets.sh presets >cmake/target-presets.json" >&2
    failed=1
  fi
  # Each program's header names one target.
  local shared
  shared=$(targets_rows | awk -v field=$(($(targets_index elf) + 1)) '$field != "-" { print $field }' |
    sort | uniq -d | tr '\n' ' ')
  if [ -n "$shared" ]; then
    echo "targets: more than one target has the elf field $shared" >&2
    failed=1
  fi
  # Each toolchain file's reading of each of its targets' lines.
  for name in $(targets system=linux) $(targets system=windows); do
    local system expected got
    system=$(target_field "$name" system)
    expected="$(target_field "$name" triple) $(target_field "$name" runs) $(target_field "$name" deb)"
    got=$(cmake -DSPHERE_TARGET="$name" -P "$targets_root/cmake/toolchains/target-row.cmake" 2>&1)
    if [ "$got" != "$expected" ]; then
      echo "targets: $system toolchain reads '$got' for $name, the table says '$expected'" >&2
      failed=1
    fi
  done
  [ $failed = 0 ] && echo "targets: the presets and the toolchains' reading agree with the table" \
    "($(targets | wc -l) targets)"
  return $failed
}

# A list as the change log writes one ("a, b and c"), one item a line.
targets_words() { sed -e 's/ and /, /g' -e 's/, /\n/g' <<<"$1"; }

# The release as the change log (doc/changelog, the newest entry, which both
# packages carry) and the README's platform table tell it, against the
# table: the Debian and RPM architectures of the packages, the Linux targets
# without a package, the Windows targets with their installers and zips; and
# one row of the platform table a target, in the table's order, naming its
# preset, its Debian architecture and its packages where it has them.
targets_release_check() {
  local failed=0 entry expected got name deb rpm row
  complain() {
    echo "targets: $*" >&2
    failed=1
  }
  # The newest entry, its lines joined.
  entry=$(sed -n '2,/^ -- /p' "$targets_root/doc/changelog" | sed '$d' | tr -s ' \n' '  ')
  oneline() { tr '\n' ' ' <<<"$1" | sed 's/ $//'; }
  between() { sed -n "s/.*$1\\([^;.]*\\)[;.].*/\\1/p" <<<"$entry"; }
  # The architectures the entry lists after `phrase` are the table's
  # `field` of every target that has one, in the table's order.
  same_architectures() {
    local field=$1 phrase=$2 kind=$3
    expected=$(targets | while read -r name; do
      [ "$(target_field "$name" "$field")" = - ] || target_field "$name" "$field"
    done)
    got=$(targets_words "$(between "$phrase")")
    [ "$got" = "$expected" ] ||
      complain "doc/changelog names $kind packages for '$(oneline "$got")', the table '$(oneline "$expected")'"
  }
  same_architectures deb 'Debian packages (\.deb) for ' .deb
  same_architectures rpm 'RPM packages (\.rpm) for ' .rpm
  for name in $(targets system=linux deb=-); do
    [[ "$entry" == *"($name) built and tested, without a package"* ]] ||
      complain "doc/changelog does not name $name as built and tested without a package"
  done
  expected=$(targets system=windows)
  got=$(targets_words "$(between 'installers (\.msi) and zips for ')" | sed 's/ (.*//')
  [ "$got" = "$expected" ] ||
    complain "doc/changelog names Windows installers for '$(oneline "$got")', the table '$(oneline "$expected")'"

  # The README's platform table, a row a target.
  local rows=() i=0
  mapfile -t rows < <(sed -n '/^| Target | How it is built |/,/^[^|]/p' "$targets_root/README.md" |
    sed -e '1,2d' -e '/^[|]/!d')
  [ ${#rows[@]} -eq "$(targets | wc -l)" ] ||
    complain "the README's platform table has ${#rows[@]} rows, the table $(targets | wc -l) targets"
  for name in $(targets); do
    row=${rows[$i]:-}
    i=$((i + 1))
    deb=$(target_field "$name" deb)
    rpm=$(target_field "$name" rpm)
    local cells=()
    IFS='|' read -r -a cells <<<"$row"
    [[ "${cells[2]:-}" == *"\`cmake --preset $name\`"* ]] ||
      complain "README platform table, row $i: not the row of $name (${cells[1]:-no row})"
    if [ "$deb" != - ]; then
      [[ "${cells[1]:-}" == *"(\`$deb\`"* && "${cells[4]:-}" == *"its \`.deb\`"* ]] ||
        complain "README platform table, $name: no Debian architecture $deb and .deb"
    else
      [[ "${cells[1]:-}" != *"(\`"* && "${cells[4]:-}" != *".deb"* ]] ||
        complain "README platform table, $name: a Debian package that the table does not have"
    fi
    if [ "$rpm" != - ]; then
      [[ "${cells[4]:-}" == *"\`.rpm\`"* ]] || complain "README platform table, $name: no .rpm"
    else
      [[ "${cells[4]:-}" != *".rpm"* ]] ||
        complain "README platform table, $name: an .rpm that the table does not have"
    fi
    if [ "$(target_field "$name" system)" = windows ]; then
      [[ "${cells[4]:-}" == *"installer"* ]] || complain "README platform table, $name: no installer"
    fi
  done
  [ $failed = 0 ] && echo "targets: doc/changelog's newest entry and the README's platform table" \
    "agree with the table"
  return $failed
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  case ${1:-} in
    presets) targets_presets ;;
    check) targets_check ;;
    release) targets_release_check ;;
    list)
      shift
      targets "$@"
      ;;
    elf-target) elf_target "$2" ;;
    *)
      echo "usage: tools/targets.sh presets|check|release|list [FIELD=VALUE...]|elf-target FILE" >&2
      exit 2
      ;;
  esac
fi
