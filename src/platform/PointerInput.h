#pragma once
#include <cstdint>

namespace vex {

enum class PointerPhase : uint8_t { Down = 0, Move = 1, Up = 2 };

// One pointer event as the host reports it: screen device pixels, origin top-left.
struct PointerInput {
    PointerPhase phase;
    float x;
    float y;
};

}  // namespace vex
