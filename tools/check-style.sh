#!/usr/bin/env bash
# Formatting and lint: clang-format (the repo's .clang-format) over every
# source and header, shellcheck over every shell script, and clang-tidy (the repo's .clang-tidy) over the
# project's .cpp files as a build directory's compile_commands.json lists
# them. The build directory is configured when it has no database yet.
# Installs nothing: tools/install-deps.sh does that.
# Usage: tools/check-style.sh [build-dir, default build]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}

mapfile -t sources < <(find app arithmetic compiler console failures handler platform tests bench fuzz tools \
  -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
echo "clang-format: ${#sources[@]} files"
clang-format --dry-run -Werror "${sources[@]}"

mapfile -t scripts < <(find tools tests .ci -type f \( -name '*.sh' -o -path .ci/run \) | sort)
echo "shellcheck: ${#scripts[@]} scripts"
shellcheck "${scripts[@]}"

if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi
root=$(pwd)
mapfile -t units < <(grep -o '"file": *"[^"]*"' "$build/compile_commands.json" |
  sed 's/"file": *"\(.*\)"/\1/' | sed "s|^$root/||" |
  grep -E '^(app|arithmetic|compiler|console|failures|handler|platform|tests|bench|fuzz)/.*\.cpp$' | sort -u)
echo "clang-tidy: ${#units[@]} files"
printf '%s\n' "${units[@]}" | xargs -P 2 -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*'
