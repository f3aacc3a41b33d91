// libFuzzer entry point: a page connection of the server (see FrontFuzzDrivers.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/FrontFuzzDrivers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vex::fuzz::RunHttpFuzzInput(data, size);
    return 0;
}
