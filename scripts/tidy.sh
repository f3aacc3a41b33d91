#!/usr/bin/env bash
# clang-tidy (.clang-tidy: bug-prone patterns, needless copies) over the rules and the room server's
# referee, against the native build's compile commands. A finding fails the run.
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
"$tidy" --quiet -p "$build" src/rules/*.cpp src/server/referee/*.cpp
