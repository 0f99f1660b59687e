#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang++, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz (the "fuzz" preset) and runs each
# for a bounded time on its seed corpus in fuzz/corpus/<name>, two at a time
# (each on a core of its own). New inputs go to a scratch
# corpus, a failing input to build-fuzz/artifacts/. Any finding fails the
# run; the asserts are compiled in (the preset's Release flags leave out
# NDEBUG), so a failed one is a finding too.
# Installs nothing: tools/install-deps.sh does that.
# Usage: tools/run-fuzzers.sh [seconds per harness, default 45]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-45}
harnesses=(parse_real format_fixed program_input)

cmake --preset fuzz
cmake --build --preset fuzz --target "${harnesses[@]/%/_fuzzer}"

mkdir -p build-fuzz/artifacts
# fuzz NAME: one harness for the time given, on a scratch corpus beside its
# seeds; fails when it finds a fault.
fuzz() {
  local name=$1 scratch
  scratch=$(mktemp -d)
  local status=0
  build-fuzz/fuzz/"${name}"_fuzzer -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/"$name"- "$scratch" fuzz/corpus/"$name" \
    >build-fuzz/"$name".log 2>&1 || status=1
  rm -rf "$scratch"
  return $status
}

# Each harness runs on one core, two at a time.
status=0
pids=()
for name in "${harnesses[@]}"; do
  if [ ${#pids[@]} -eq 2 ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
  echo "== ${name}_fuzzer for ${seconds} s"
  fuzz "$name" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done

for name in "${harnesses[@]}"; do
  echo "== ${name}_fuzzer"
  grep -E '^stat::number_of_executed_units|^Done' build-fuzz/"$name".log || true
  if grep -qE 'mismatch|ERROR|runtime error|SUMMARY|Test unit written' build-fuzz/"$name".log; then
    echo "${name}_fuzzer found a fault; the input is in build-fuzz/artifacts/:" >&2
    grep -E 'mismatch|ERROR|runtime error|SUMMARY|Test unit written' build-fuzz/"$name".log >&2
  fi
done
[ $status -eq 0 ] || echo "run-fuzzers: a harness failed (its log is build-fuzz/<name>.log)" >&2
exit $status
