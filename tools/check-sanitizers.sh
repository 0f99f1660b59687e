#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan and runs the whole test suite there. Any report fails the run.
# Installs nothing: tools/install-deps.sh does that.
# Usage: tools/check-sanitizers.sh   (SPHERE_SANITIZER_CXX picks the compiler,
# default clang++; g++ works as well)
#
# Warnings are the main build's business: with the sanitizers' code in it,
# g++ 12 warns falsely inside the standard library (<regex>), so this build
# does not turn warnings into errors.
set -euo pipefail
cd "$(dirname "$0")/.."

compiler=${SPHERE_SANITIZER_CXX:-clang++}

cmake -S . -B build-asan -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSPHERE_WERROR=OFF -DSPHERE_SANITIZE=address,undefined
cmake --build build-asan -j2
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j2
