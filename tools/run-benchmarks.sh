#!/usr/bin/env bash
# Builds the benchmarks (Release, -DSPHERE_BENCH=ON) and runs them: the number
# conversions and the extended operations, each beside its standard peer in
# the same process, then the whole program as a process beside its C peer
# (bench/peer_sphere.c) and the floor (bench/floor_sphere.c), and, when
# hyperfine is installed, the same processes once more under hyperfine as a
# cross-check. Ends with the table of ratios ours / peer against their
# targets, and the machine's load. The benchmarks are no part of the test
# command. Installs nothing: libbenchmark-dev and hyperfine come from
# tools/install-deps.sh or apt.
# Usage: tools/run-benchmarks.sh [build-dir, default build-bench]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSPHERE_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target sphere sphere_bench peer_sphere floor_sphere process_bench

output=$(mktemp -d)
trap 'rm -rf "$output"' EXIT

echo
echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
# Repetitions interleaved at random, so that a busy moment of the machine
# falls on ours and the peers alike; the summary takes the medians.
"$build/bench/sphere_bench" --benchmark_repetitions=12 --benchmark_min_time=0.1 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true |
  tee "$output/conversions"

echo
"$build/bench/process_bench" --runs 400 \
  "$build/sphere" "$build/bench/peer_sphere" "$build/bench/floor_sphere" | tee "$output/process"

if command -v hyperfine >/dev/null; then
  echo
  input="$output/input"
  printf '5\r\n\r\n' >"$input"
  # Through the shell, whose own start-up hyperfine measures and subtracts.
  hyperfine --warmup 20 --runs 300 --output=pipe "$build/sphere < $input" \
    "$build/bench/peer_sphere < $input" "$build/bench/floor_sphere < $input"
fi

# The ratios with targets, from the two reports above.
echo
echo "ratios ours / peer (medians; load at end: $(cut -d' ' -f1-3 /proc/loadavg))"
awk '$1 == "FormatFixed" && $3 == "to_chars" ||
     $1 == "ParseReal" && ($3 == "from_chars" || $3 == "strtod") {
       printf "  %-30s %7s  %s %s %s\n", $1 " vs " $3, $5, $6, $7, $8
     }' "$output/conversions"
awk '/^wall time ratio sphere/ {
       printf "  %-30s %7s  %s %s %s\n", "whole run vs " $6, $12, $13, $14, $15
     }' "$output/process"
