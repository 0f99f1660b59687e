#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang++, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz (the "fuzz" preset) and runs each
# for a bounded time on its seed corpus in fuzz/corpus/<name>. New inputs go to a scratch
# corpus, a failing input to build-fuzz/artifacts/. Any finding fails the
# run.
# Installs nothing: tools/install-deps.sh does that.
# Usage: tools/run-fuzzers.sh [seconds per harness, default 45]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-45}
harnesses=(parse_real format_fixed program_input)

cmake --preset fuzz
cmake --build --preset fuzz --target "${harnesses[@]/%/_fuzzer}"

mkdir -p build-fuzz/artifacts
status=0
for name in "${harnesses[@]}"; do
  scratch=$(mktemp -d)
  echo "== ${name}_fuzzer for ${seconds} s"
  if ! build-fuzz/fuzz/"${name}"_fuzzer -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix=build-fuzz/artifacts/"$name"- "$scratch" fuzz/corpus/"$name" \
      >build-fuzz/"$name".log 2>&1; then
    status=1
    echo "${name}_fuzzer found a fault; the input is in build-fuzz/artifacts/:" >&2
    grep -E 'mismatch|ERROR|runtime error|SUMMARY|Test unit written' build-fuzz/"$name".log >&2 || tail -20 build-fuzz/"$name".log >&2
  fi
  grep -E '^stat::number_of_executed_units|^Done' build-fuzz/"$name".log || true
  rm -rf "$scratch"
done
exit $status
