// libFuzzer entry point: see RoomFuzzDriver.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/RoomFuzzDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vex::fuzz::RunRoomFuzzInput(data, size);
    return 0;
}
