#!/usr/bin/env bash
# Builds the fuzzers with clang's libFuzzer (ASan + UBSan) and runs each for a fixed time on two
# workers, starting from the committed seeds: the room core and client codec (room), the WebSocket
# frame parser (frame) and a page connection of the server (http). A crash input is copied to
# tests/fuzz/regressions/ for room (test_room replays it) or regressions-NAME/ for the others
# (test_front_fuzz_replay replays them), and fails the run. FUZZ_SECONDS (room), FUZZ_FRONT_SECONDS
# (frame and http) and FUZZ_JOBS override the defaults; FUZZ_ONLY=NAME runs one fuzzer.
set -euo pipefail
cd "$(dirname "$0")/../.."

room_seconds=${FUZZ_SECONDS:-60}
front_seconds=${FUZZ_FRONT_SECONDS:-30}
jobs=${FUZZ_JOBS:-2}
out=build/fuzz
mkdir -p "$out/artifacts"

# The harnesses are targets of the fuzz preset (tests/fuzz/CMakeLists.txt): it rebuilds what changed.
echo "fuzz: building the harnesses (preset fuzz)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-$(nproc)}"
bin=build/fuzz/cmake/tests/fuzz

# run NAME SECONDS SEEDS REGRESSIONS [extra libFuzzer flags]
failed=0
run() {
  local name=$1 seconds=$2 seeds=$3 regressions=$4
  shift 4
  local log="$out/$name.log" status found=0 f
  mkdir -p "$out/corpus-$name"
  rm -f "$out/artifacts/"*
  echo "fuzz: running $name for $seconds s on $jobs workers (log: $log)"
  set +e
  ASAN_OPTIONS=detect_leaks=1 "$bin/${name}_fuzz" -fork="$jobs" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$out/artifacts/" -print_final_stats=1 "$@" "$out/corpus-$name" "$seeds" \
    >"$log" 2>&1
  status=$?
  set -e
  grep -E '^#[0-9]+' "$log" | tail -1 | sed "s/^/fuzz: $name: last status: /" || true
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" | sed "s/^/fuzz: $name: /" || true
  for f in "$out/artifacts/"*; do
    [ -e "$f" ] || continue
    found=1
    mkdir -p "$regressions"
    cp "$f" "$regressions/$(basename "$f")"
    echo "fuzz: $name: FAILURE input saved as $regressions/$(basename "$f") (commit it; the replay test runs it)"
  done
  if [ "$found" -ne 0 ] || { [ "$status" -ne 0 ] && ! grep -q 'INFO: fuzzed for' "$log" && ! grep -q 'Done [0-9]* runs' "$log"; }; then
    tail -40 "$log"
    echo "fuzz: $name failed (exit $status)"
    failed=1
  fi
}

only=${FUZZ_ONLY:-}
if [ -z "$only" ] || [ "$only" = room ]; then
  run room "$room_seconds" tests/fuzz/corpus tests/fuzz/regressions -max_len=8192 -dict=tests/fuzz/room.dict
fi
if [ -z "$only" ] || [ "$only" = frame ]; then
  run frame "$front_seconds" tests/fuzz/corpus-frame tests/fuzz/regressions-frame -max_len=4096
fi
if [ -z "$only" ] || [ "$only" = http ]; then
  run http "$front_seconds" tests/fuzz/corpus-http tests/fuzz/regressions-http -max_len=4096
fi

if [ "$failed" -ne 0 ]; then
  echo "fuzz: failed"
  exit 1
fi
echo "fuzz: passed"
