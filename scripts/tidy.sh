#!/usr/bin/env bash
# clang-tidy (.clang-tidy: bug-prone patterns, needless copies) over the rules and the whole room
# server with its headers, against the native build's compile commands, one file per core at once
# (the files that include Beast take most of the time). A finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/native}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing; configure the native preset first" >&2
  exit 2
fi
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "tidy: clang-tidy is not installed (Debian: apt-get install clang-tidy-14)" >&2
  exit 2
fi
files=(src/rules/*.cpp src/server/*.cpp src/server/core/*.cpp src/server/referee/*.cpp src/server/programs/*.cpp)
# Each file's findings are printed together, and only when it has some.
if ! printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -I{} sh -c \
  'out=$("$0" --quiet -p "$1" "$2" 2>&1) || { printf "%s\n" "$out"; exit 1; }' "$tidy" "$build" {}; then
  echo "tidy: the findings above fail the run (fix them, or see .clang-tidy for the checks left out)" >&2
  exit 1
fi
echo "tidy: ${#files[@]} files clean"
