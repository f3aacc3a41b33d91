#pragma once
// Fuzz drivers of the socket front: the WebSocket frame parser, and a page connection (HTTP requests,
// the upgrade and what follows it) on a real server object over a socket pair. The input's first
// bytes choose the settings and how the rest is split into reads, as a socket would deliver it.
// Shared by the libFuzzer entry points and by the test that replays seeds and saved inputs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vex::fuzz {

// Aborts when the events of a split stream differ from those of the same bytes read at once.
void RunFrameFuzzInput(const std::uint8_t* data, std::size_t size);

// Aborts when a page connection outlives its peer or leaves bytes counted against the server's caps.
void RunHttpFuzzInput(const std::uint8_t* data, std::size_t size);

std::vector<std::string> FrameFuzzSeeds();
std::vector<std::string> HttpFuzzSeeds();

}  // namespace vex::fuzz
