#!/usr/bin/env bash
# Holds the README's list of the Linux program's hardening to the built
# program itself, not to the flags it was built with:
#
#   check_hardening_claims.sh README PROGRAM
#
# The list is the README's lines "- in force: NAME — ..." and "- not in
# force: NAME — ...". Each NAME below is read from PROGRAM (the x86-64
# program as the build links it, with its symbols: the package strips them,
# not the code), by its code, its symbols, its ELF notes and its segments
# and dynamic section, and must be in force where the README says so and
# absent where it says not; every NAME must be listed once, and a NAME that
# this script does not know fails, so that the list claims nothing unread.
#
#   stack protector               functions of the program's own code (C++
#                                 names in namespace sphere) call
#                                 __stack_chk_fail
#   checked C library calls       they call a checked variant (__*_chk)
#   position-independent program  ELF type DYN, PIE in the dynamic section
#   full RELRO                    a GNU_RELRO segment, BIND_NOW
#   non-executable stack          a GNU_STACK segment without E
#   stack-clash probes            a probe of the stack (or $0,(%rsp)) in the
#                                 program's own code; not in force: none,
#                                 and no frame there of a page or more
#   x86 control-flow protection   the IBT and SHSTK feature bits of the
#                                 program's GNU_PROPERTY_X86_FEATURE_1_AND
#                                 note
#
# OBJDUMP and READELF name the tools (default objdump and readelf).
set -euo pipefail

readme=$1 program=$2
objdump=${OBJDUMP:-objdump} readelf=${READELF:-readelf}

fail() {
  printf 'FAILED: %s\n' "$*" >&2
  exit 1
}

[ -f "$program" ] || fail "no program $program"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# --- what the program has
"$readelf" -hW "$program" >"$scratch/header"
"$readelf" -lW "$program" >"$scratch/segments"
"$readelf" -dW "$program" >"$scratch/dynamic"
"$readelf" -nW "$program" >"$scratch/notes"
# Each instruction of the program's own functions, after its function's
# name: "NAME<TAB>INSTRUCTION".
"$objdump" -d -C --no-show-raw-insn "$program" |
  awk '/^[0-9a-f]+ <.*>:$/ { name = substr($0, index($0, "<") + 1); sub(/>:$/, "", name); next }
       name ~ /^sphere::/ && /^ +[0-9a-f]+:/ { sub(/^ +[0-9a-f]+:[ \t]+/, ""); print name "\t" $0 }' \
    >"$scratch/own"
[ -s "$scratch/own" ] || fail "no function of the program's own code (namespace sphere) in $program"

count_own() { grep -cE "$1" "$scratch/own" || true; }

# has NAME: status 0 when the program has it, 1 when it has not, 2 when
# it cannot tell; the reason on standard output.
has() {
  case $1 in
    "stack protector")
      local callers
      callers=$(grep -E $'\t''call[q]? .*<__stack_chk_fail>' "$scratch/own" | cut -f1 | sort -u | wc -l)
      echo "$callers functions of its own check a canary"
      [ "$callers" -gt 0 ]
      ;;
    "checked C library calls")
      local checked
      checked=$(grep -oE $'\t''call[q]? .*<__[a-z0-9_]+_chk>' "$scratch/own" |
        grep -v __stack_chk_fail | sed 's/.*<\(.*\)>/\1/' | sort -u | tr '\n' ' ')
      echo "its own code calls: ${checked:-no checked function}"
      [ -n "$checked" ]
      ;;
    "position-independent program")
      grep -E '^ *Type:' "$scratch/header" | sed 's/^ *//'
      grep -Eq '^ *Type: +DYN ' "$scratch/header" &&
        grep -Eq '\(FLAGS_1\) +Flags:.* PIE' "$scratch/dynamic"
      ;;
    "full RELRO")
      local relro=no now=no
      grep -Eq '^ *GNU_RELRO ' "$scratch/segments" && relro=yes
      grep -Eq '\(FLAGS\) +.*BIND_NOW|\(FLAGS_1\) +Flags:.* NOW' "$scratch/dynamic" && now=yes
      echo "GNU_RELRO: $relro, BIND_NOW: $now"
      [ $relro = yes ] && [ $now = yes ]
      ;;
    "non-executable stack")
      local stack
      stack=$(awk '$1 == "GNU_STACK" { print $7 }' "$scratch/segments")
      echo "GNU_STACK flags: ${stack:-no GNU_STACK segment}"
      [ -n "$stack" ] && [[ "$stack" != *E* ]]
      ;;
    "stack-clash probes")
      local probes frames
      local tab=$'\t'
      probes=$(count_own "${tab}or[q]? +[\$]0x0,(0x[0-9a-f]+)?[(]%rsp[)]")
      # A fixed frame of a page (0x1000) or more, or one of a size that is
      # known only at run time.
      frames=$(count_own "${tab}sub +([\$]0x[0-9a-f]{4,}|%[a-z0-9]+),%rsp")
      echo "$probes probes and $frames frames of a page or more (or of a run-time size) in its own code"
      [ "$probes" -gt 0 ] && return 0
      [ "$frames" -eq 0 ] || return 2
      return 1
      ;;
    "x86 control-flow protection")
      local features
      features=$(sed -n 's/.*x86 feature: //p' "$scratch/notes")
      echo "x86 feature note: ${features:-none}"
      [[ "$features" == *IBT* && "$features" == *SHSTK* ]]
      ;;
    *)
      echo "this check does not know how to read it from the program"
      return 2
      ;;
  esac
}

# --- what the README says
grep -E '^- (not )?in force: ' "$readme" | sed -e 's/^- //' -e 's/ —.*//' >"$scratch/claims"
[ -s "$scratch/claims" ] || fail "no '- in force:' line in $readme"
known=("stack protector" "checked C library calls" "position-independent program" "full RELRO"
  "non-executable stack" "stack-clash probes" "x86 control-flow protection")
for name in "${known[@]}"; do
  listed=$(grep -cxE "(not )?in force: $name" "$scratch/claims" || true)
  [ "$listed" -eq 1 ] || fail "the README lists '$name' $listed times"
done
failed=0
while IFS= read -r claim; do
  name=${claim#*in force: }
  status=0
  reason=$(has "$name") || status=$?
  case $claim in
    "in force: "*) wanted=0 ;;
    *) wanted=1 ;;
  esac
  if [ $status = $wanted ]; then
    echo "as the README says, $claim: $reason"
  else
    echo "FAILED: the README says '$claim', the program: $reason" >&2
    failed=1
  fi
done <"$scratch/claims"
exit $failed
