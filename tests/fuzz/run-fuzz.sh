#!/usr/bin/env bash
# Builds the room fuzzer with clang's libFuzzer (ASan + UBSan) and runs it for a fixed time on two
# workers, starting from the committed seeds. A crash input is copied to tests/fuzz/regressions/ (which
# test_room replays) and fails the run. FUZZ_SECONDS and FUZZ_JOBS override the defaults.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-2}
out=build/fuzz
mkdir -p "$out/obj" "$out/corpus" "$out/artifacts"

cxx=clang++-14
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc -Itests)
sources=(tests/fuzz/room_fuzz.cpp tests/fuzz/RoomFuzzDriver.cpp src/server/core/*.cpp
         src/platform/network/ProtocolCodec.cpp src/platform/network/NetworkClient.cpp src/platform/network/NetworkTypes.cpp)

echo "fuzz: building $out/room_fuzz"
objects=()
for src in "${sources[@]}"; do
  obj="$out/obj/$(echo "$src" | tr '/' '_').o"
  objects+=("$obj")
  if [ ! -f "$obj" ] || [ -n "$(find "$src" src/server/core src/platform/network tests/fuzz -newer "$obj" -name '*.[ch]*' -print -quit)" ]; then
    "$cxx" "${flags[@]}" -c "$src" -o "$obj" &
  fi
done
wait
"$cxx" "${flags[@]}" "${objects[@]}" -o "$out/room_fuzz"

rm -f "$out/artifacts/"*
log="$out/fuzz.log"
echo "fuzz: running $seconds s on $jobs workers (log: $log)"
set +e
ASAN_OPTIONS=detect_leaks=1 "$out/room_fuzz" -fork="$jobs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=8192 -dict=tests/fuzz/room.dict -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
  "$out/corpus" tests/fuzz/corpus >"$log" 2>&1
status=$?
set -e

grep -E '^#[0-9]+' "$log" | tail -1 | sed 's/^/fuzz: last status: /' || true
grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" | sed 's/^/fuzz: /' || true

found=0
for f in "$out/artifacts/"*; do
  [ -e "$f" ] || continue
  found=1
  mkdir -p tests/fuzz/regressions
  name="$(basename "$f")"
  cp "$f" "tests/fuzz/regressions/$name"
  echo "fuzz: FAILURE input saved as tests/fuzz/regressions/$name (commit it; test_room replays it)"
done
if [ "$found" -ne 0 ] || { [ "$status" -ne 0 ] && ! grep -q 'INFO: fuzzed for' "$log" && ! grep -q 'Done [0-9]* runs' "$log"; }; then
  tail -40 "$log"
  echo "fuzz: failed (exit $status)"
  exit 1
fi
echo "fuzz: passed"
