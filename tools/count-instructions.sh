#!/usr/bin/env bash
# Instruction counts under Valgrind's callgrind, which are exact and the same
# from run to run however busy the machine is: the number conversions and
# the extended operations per call, on the benchmark's inputs
# (bench/count_driver.cpp; callgrind collects only inside the measured call),
# and the whole program on the worked example beside its C peer and the
# floor (bench/peer_sphere.c, bench/floor_sphere.c, linked the way the program
# is), from the first instruction to exit, with the system calls of each
# (strace).
#
#   tools/count-instructions.sh [build]          print the counts and ratios
#   tools/count-instructions.sh --check [build]  compare them with the baseline
#   tools/count-instructions.sh --write [build]  build, count, write the baseline
#   tools/count-instructions.sh --skip reason    report the check as skipped
#
# The baseline is bench/instruction-counts.txt. --check fails when a figure
# is more than 2 % above its baseline or a ratio breaks its target, naming
# the figure; it skips (exit code 77) when the build's compiler or C library
# is not the one the baseline was taken with, since the counts depend on
# both. Run --write after a change of compiler, flags or C library, or after
# work that makes a figure faster, and commit the file. The build is a
# Release build of the default configuration (build, by default).
set -euo pipefail
cd "$(dirname "$0")/.."

readonly skip_code=77
readonly tolerance_percent=2
readonly baseline=bench/instruction-counts.txt
# The targets: ratio name, numerator, denominator, highest value allowed.
readonly targets=(
  "ParseReal/from_chars ParseReal from_chars 0.75"
  "FormatFixed/to_chars FormatFixed to_chars 0.75"
  "program/floor program floor 1.10"
)
# The per-call figures: the driver's name for the operation, the function
# callgrind collects in.
readonly calls=(
  "ParseReal ParseRealCall"
  "from_chars FromCharsCall"
  "FormatFixed FormatFixedCall"
  "to_chars ToCharsCall"
  "Add AddCall"
  "Multiply MultiplyCall"
  "Divide DivideCall"
)
readonly processes=(program peer floor)
readonly syscall_cap=24

mode=print
case "${1:-}" in
  --check | --write) mode=${1#--} && shift ;;
  --skip)
    echo "instruction counts: skipped: ${2:-no reason given}"
    exit "$skip_code"
    ;;
esac
build=${1:-build}
setup=$build/bench/count_setup.txt

if [ "$mode" = write ]; then
  cmake --build "$build" -j2 --target count_driver sphere peer_sphere floor_sphere known_run >/dev/null
fi
if [ ! -f "$setup" ]; then
  echo "instruction counts: $setup is missing: configure $build as a native Release build" >&2
  exit 2
fi
setting() { sed -n "s/^$1 //p" "$setup"; }
compiler=$(setting compiler)
libc=$(getconf GNU_LIBC_VERSION 2>/dev/null || echo unknown)

if [ "$mode" = check ]; then
  if [ ! -f "$baseline" ]; then
    echo "instruction counts: no baseline; make one with tools/count-instructions.sh --write" >&2
    exit 1
  fi
  for item in "compiler:$compiler" "libc:$libc"; do
    key=${item%%:*}
    was=$(sed -n "s/^$key //p" "$baseline")
    if [ "$was" != "${item#*:}" ]; then
      echo "instruction counts: skipped: the baseline was taken with $key $was, this build" \
        "has ${item#*:}; regenerate it with tools/count-instructions.sh --write"
      exit "$skip_code"
    fi
  done
fi
for tool in valgrind callgrind_annotate strace; do
  if ! command -v "$tool" >/dev/null; then
    echo "instruction counts: $tool is missing (tools/install-deps.sh installs it)" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
started=$SECONDS

# callgrind's collected total from its output file.
collected() { sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1"; }

# One run of the driver over every operation, collecting only inside the
# measured calls; each call's count is its function's inclusive total.
figures=()
toggles=()
names=()
for item in "${calls[@]}"; do
  read -r name function <<<"$item"
  names+=("$name")
  toggles+=("--toggle-collect=sphere::counted::$function(*")
done
valgrind --tool=callgrind --callgrind-out-file="$work/calls.out" --dump-instr=no \
  "${toggles[@]}" --log-file="$work/calls.log" "$(setting driver)" "${names[@]}" >"$work/calls.txt"
callgrind_annotate --inclusive=yes --threshold=100 "$work/calls.out" >"$work/calls.annotated"
for item in "${calls[@]}"; do
  read -r name function <<<"$item"
  count=$(awk -v name="$name" '$1 == name { print $3 }' "$work/calls.txt")
  total=$(awk -v f="sphere::counted::$function(" 'index($0, f) { gsub(",", "", $1); print $1; exit }' \
    "$work/calls.annotated")
  figures+=("$name $(awk -v total="$total" -v count="$count" 'BEGIN { printf "%.1f", total / count }')")
done

# The worked example: the radius 5, Enter, Enter; output to a pipe. The C
# library's start-up reads the environment (some 540 instructions a
# variable) and the program its own path, so each runs from a copy in one
# place with a fixed environment of 40 variables, about an interactive
# shell's: the counts are then the same whoever runs them, from wherever.
printf '5\n\n' >"$work/input"
valgrind=$(command -v valgrind)
environment=()
for ((i = 1; i <= 40; i++)); do
  environment+=("COUNT_VARIABLE_$i=value $i")
done
for name in "${processes[@]}"; do
  mkdir "$work/$name.run"
  binary=$work/$name.run/$(basename "$(setting "$name")")
  cp "$(setting "$name")" "$binary"
  env -i "${environment[@]}" "$valgrind" --tool=callgrind --callgrind-out-file="$work/$name.out" --dump-instr=no \
    --log-file="$work/$name.log" "$binary" <"$work/input" | cat >"$work/$name.stdout"
  env -i "${environment[@]}" "$(command -v strace)" -o "$work/$name.strace" "$binary" <"$work/input" | cat >/dev/null
  figures+=("$name $(collected "$work/$name.out")")
  figures+=("${name}_syscalls $(grep -cv '^+++\|^---' "$work/$name.strace")")
done
# Each wrote the worked example's output, as the table of known runs holds it.
"$(setting known_run)" output >"$work/expected.stdout"
for name in "${processes[@]}"; do
  if ! cmp -s "$work/$name.stdout" "$work/expected.stdout"; then
    echo "instruction counts: the $name wrote other bytes than the worked example's known run:" >&2
    od -c "$work/$name.stdout" >&2
    exit 1
  fi
done

value_of() {
  local item
  for item in "${figures[@]}"; do
    [ "${item%% *}" = "$1" ] && echo "${item#* }" && return
  done
}

echo "instruction counts ($compiler, $libc; callgrind, $((SECONDS - started)) s)"
printf '  %-22s %12s\n' figure count
for item in "${figures[@]}"; do
  printf '  %-22s %12s\n' "${item%% *}" "${item#* }"
done

failures=()
echo "ratios in instructions"
for target in "${targets[@]}"; do
  read -r label numerator denominator limit <<<"$target"
  line=$(awk -v a="$(value_of "$numerator")" -v b="$(value_of "$denominator")" -v limit="$limit" \
    'BEGIN { r = a / b; printf "%.3f  <= %s %s", r, limit, (r <= limit + 0 ? "met" : "BROKEN") }')
  printf '  %-22s %s\n' "$label" "$line"
  if [[ $line == *BROKEN ]]; then
    failures+=("$label is ${line%% *}, above its target $limit")
  fi
done
echo "  the program's own, over the floor's: $(($(value_of program) - $(value_of floor)))" \
  "instructions"
program_syscalls=$(value_of program_syscalls)
if [ "$program_syscalls" -gt "$syscall_cap" ]; then
  failures+=("program_syscalls is $program_syscalls, more than $syscall_cap")
fi

if [ "$mode" = write ]; then
  {
    echo "# Instruction counts of a Release build (callgrind; per call on the benchmark's"
    echo "# inputs, whole processes on the worked example) and system calls (strace)."
    echo "# Made by tools/count-instructions.sh --write; checked by its --check."
    echo "compiler $compiler"
    echo "libc $libc"
    printf '%s\n' "${figures[@]}"
  } >"$baseline"
  echo "wrote $baseline"
elif [ "$mode" = check ]; then
  echo "against $baseline (a figure may rise by at most $tolerance_percent %)"
  for item in "${figures[@]}"; do
    name=${item%% *}
    now=${item#* }
    was=$(sed -n "s/^$name //p" "$baseline")
    if [ -z "$was" ]; then
      failures+=("$name has no baseline")
      continue
    fi
    change=$(awk -v now="$now" -v was="$was" 'BEGIN { printf "%+.1f", (now - was) * 100 / was }')
    printf '  %-22s %12s  was %12s  %6s %%\n' "$name" "$now" "$was" "$change"
    if awk -v c="$change" -v t="$tolerance_percent" 'BEGIN { exit !(c > t) }'; then
      failures+=("$name is $now, $change % against its baseline $was (at most +$tolerance_percent %)")
    fi
  done
fi

if [ ${#failures[@]} -gt 0 ]; then
  printf 'instruction counts: FAILED: %s\n' "${failures[@]}" >&2
  exit 1
fi
