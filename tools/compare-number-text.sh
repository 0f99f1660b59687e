#!/usr/bin/env bash
# Proves the number text conversions unchanged: builds the number_text_identity
# target (tools/identity/), which compiles the number text and arithmetic of a
# base commit with their namespace renamed beside those of the working tree,
# and runs both on the same cases, counting every answer that differs. Exits 1
# on a difference or a build error. The base is by default where this branch
# left main, or on main itself the fixed base in tools/identity/CMakeLists.txt.
# In a shallow clone without the base the comparison is skipped, with a note.
# Usage: tools/compare-number-text.sh [cases per group, default 1000000] [base commit] [seed]
# SPHERE_IDENTITY_BUILD names the build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."

cases=${1:-1000000}
base=${2:-}
seed=${3:-20261215}
build=${SPHERE_IDENTITY_BUILD:-build}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

if [ -n "$base" ] && ! git rev-parse --verify --quiet "$base^{commit}" >/dev/null; then
  echo "compare-number-text: no commit $base here" >&2
  exit 1
fi
cmake -S . -B "$build" -DSPHERE_TESTS=ON -DSPHERE_IDENTITY_BASE="$base" >"$log" 2>&1 || {
  cat "$log" >&2
  exit 1
}
if ! grep -q 'number_text_identity: base' "$log"; then
  if [ "$(git rev-parse --is-shallow-repository)" = true ]; then
    echo "compare-number-text: skipped, the base is not in this shallow clone (git fetch --unshallow)"
    exit 0
  fi
  grep -A2 'number_text_identity' "$log" >&2
  exit 1
fi
grep 'number_text_identity: base' "$log"
nice -n 10 cmake --build "$build" -j2 --target number_text_identity
nice -n 10 "$build/tools/identity/number_text_identity" "$cases" "$seed"
