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
mkdir -p "$out/obj" "$out/artifacts"

cxx=clang++-14
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc -Itests
       -DBOOST_ASIO_NO_DEPRECATED -DBOOST_BEAST_USE_STD_STRING_VIEW)
core=(src/server/core/*.cpp src/platform/network/ProtocolCodec.cpp)
front=(src/server/*.cpp tests/fuzz/FrontFuzzDrivers.cpp)

# build NAME SOURCES...: compiles what changed (any source of the tree it reads is newer) and links.
build() {
  local name=$1
  shift
  echo "fuzz: building $out/${name}_fuzz"
  local objects=() pids=() src obj
  for src in "$@"; do
    obj="$out/obj/$(echo "$src" | tr '/' '_').o"
    objects+=("$obj")
    if [ ! -f "$obj" ] || [ -n "$(find "$src" src/server src/platform/network tests/fuzz -newer "$obj" -name '*.[ch]*' -print -quit)" ]; then
      "$cxx" "${flags[@]}" -c "$src" -o "$obj" &
      pids+=($!)
    fi
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  # the front packs the web files with zlib and Brotli
  "$cxx" "${flags[@]}" "${objects[@]}" -lpthread -lz -lbrotlienc -o "$out/${name}_fuzz"
}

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
  ASAN_OPTIONS=detect_leaks=1 "$out/${name}_fuzz" -fork="$jobs" -max_total_time="$seconds" -timeout=10 \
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
  build room tests/fuzz/room_fuzz.cpp tests/fuzz/RoomFuzzDriver.cpp "${core[@]}" \
    src/platform/network/NetworkClient.cpp src/platform/network/NetworkTypes.cpp
  run room "$room_seconds" tests/fuzz/corpus tests/fuzz/regressions -max_len=8192 -dict=tests/fuzz/room.dict
fi
if [ -z "$only" ] || [ "$only" = frame ]; then
  build frame tests/fuzz/frame_fuzz.cpp "${front[@]}" "${core[@]}"
  run frame "$front_seconds" tests/fuzz/corpus-frame tests/fuzz/regressions-frame -max_len=4096
fi
if [ -z "$only" ] || [ "$only" = http ]; then
  build http tests/fuzz/http_fuzz.cpp "${front[@]}" "${core[@]}"
  run http "$front_seconds" tests/fuzz/corpus-http tests/fuzz/regressions-http -max_len=4096
fi

if [ "$failed" -ne 0 ]; then
  echo "fuzz: failed"
  exit 1
fi
echo "fuzz: passed"
