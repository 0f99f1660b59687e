#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan (the "sanitize" preset) and runs the whole test suite there. Any report fails the run.
# The asserts are compiled in there (the preset leaves out NDEBUG), so the
# checks that the everyday build drops, the formatter's 255-character bound
# among them, run with the suites.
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

cmake --preset sanitize -DCMAKE_CXX_COMPILER="$compiler"
cmake --build --preset sanitize
# A build whose flags define NDEBUG would run the suites without a single assert.
if grep -q -e '-DNDEBUG' build-asan/compile_commands.json; then
  echo "check-sanitizers: NDEBUG is defined in build-asan, the asserts are compiled out" >&2
  exit 1
fi
ctest --preset sanitize
