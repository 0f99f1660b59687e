#!/usr/bin/env bash
# Builds the benchmarks (Release, -DSPHERE_BENCH=ON) and runs them: the number
# conversions and the extended operations, each beside its standard peer in
# the same process, then the whole program as a process beside its C peer
# (bench/peer_sphere.c), and, when hyperfine is installed, the same two
# processes once more under hyperfine as a cross-check. The benchmarks are no
# part of the test command. Installs nothing: libbenchmark-dev and hyperfine
# come from tools/install-deps.sh or apt.
# Usage: tools/run-benchmarks.sh [build-dir, default build-bench]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSPHERE_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target sphere sphere_bench peer_sphere process_bench

echo
echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"
echo
# Repetitions interleaved at random, so that a busy moment of the machine
# falls on ours and the peers alike; the summary takes the medians.
"$build/bench/sphere_bench" --benchmark_repetitions=12 --benchmark_min_time=0.1 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

echo
"$build/bench/process_bench" --runs 400 "$build/sphere" "$build/bench/peer_sphere"

if command -v hyperfine >/dev/null; then
  echo
  input=$(mktemp)
  trap 'rm -f "$input"' EXIT
  printf '5\r\n\r\n' >"$input"
  # Through the shell, whose own start-up hyperfine measures and subtracts.
  hyperfine --warmup 20 --runs 300 --output=pipe \
    "$build/sphere < $input" "$build/bench/peer_sphere < $input"
fi
