#pragma once
#include <cstdint>

namespace vex {

// Where a label's text sits inside its rectangle.
enum class TextAlignment : uint32_t {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

}  // namespace vex
