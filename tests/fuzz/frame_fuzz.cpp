// libFuzzer entry point: the WebSocket frame parser (see FrontFuzzDrivers.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/FrontFuzzDrivers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vex::fuzz::RunFrameFuzzInput(data, size);
    return 0;
}
