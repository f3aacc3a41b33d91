#pragma once
// Runs one fuzz input against the room core (first byte even) or the network client (odd). Shared by
// the libFuzzer entry point and by the regression test that replays saved inputs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vex::fuzz {

// Aborts when an invariant breaks (an undecodable message leaves the server, a cap is exceeded).
void RunRoomFuzzInput(const std::uint8_t* data, std::size_t size);

// Seed inputs: well-formed sessions the fuzzer starts its mutations from.
std::vector<std::string> RoomFuzzSeeds();

}  // namespace vex::fuzz
