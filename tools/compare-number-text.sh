#!/usr/bin/env bash
# Proves the number text conversions unchanged: builds those of a base commit
# (by default where this branch left main) with their namespace renamed, and
# those of the working tree as they are, into one program that runs both on
# the same cases, many millions of them, and counts every answer that
# differs (tools/identity/number_text_identity.cpp). Exits 1 on a mismatch.
# Not part of the test command: run it after every change to the
# conversions or the arithmetic.
# Usage: tools/compare-number-text.sh [cases per group, default 1000000] [base commit] [seed]
set -euo pipefail
cd "$(dirname "$0")/.."

cases=${1:-1000000}
base=${2:-$(git merge-base HEAD main)}
seed=${3:-20261215}
cxx=${CXX:-c++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git archive "$base" arithmetic console | tar -x -C "$work" --one-top-level=base
mkdir -p "$work/current"
cp -r arithmetic console "$work/current/"

# The number text and the arithmetic of a tree: every source of arithmetic/
# and those of console/ that are not the streams.
sources() {
  ls "$1"/arithmetic/*.cpp
  ls "$1"/console/*.cpp | grep -Ev '/(input_text|io_check|output_text|write_real)\.cpp$'
}

flags=(-std=c++20 -O2 -DNDEBUG -Wall -Wextra -Itools/identity)
build_side() {  # tree side extra-flags...
  local tree=$1 side=$2
  shift 2
  local objects=()
  for source in $(sources "$work/$tree") tools/identity/side.cpp; do
    local object="$work/$tree-$(basename "$source" .cpp).o"
    nice -n 19 "$cxx" "${flags[@]}" "$@" -DSIDE="$side" -I"$work/$tree" -I"$work/$tree/console" \
      -I"$work/$tree/arithmetic" -c "$source" -o "$object" &
    objects+=("$object")
    # two compilers at a time
    if (( ${#objects[@]} % 2 == 0 )); then wait; fi
  done
  wait
  printf '%s\n' "${objects[@]}" >"$work/$tree.objects"
}
echo "base $(git rev-parse --short "$base") against the working tree"
build_side base Base -Dsphere=sphere_base
build_side current Current
mapfile -t objects < <(cat "$work/base.objects" "$work/current.objects")
nice -n 19 "$cxx" "${flags[@]}" tools/identity/number_text_identity.cpp "${objects[@]}" \
  -o "$work/number_text_identity"
nice -n 19 "$work/number_text_identity" "$cases" "$seed"
