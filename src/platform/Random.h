#pragma once
#include <cstdint>

#include "platform/Key128.h"

namespace vex {

// Static view of the current engine's random source.
struct Random {
    // [minInclusive, maxExclusive)
    static int Range(int minInclusive, int maxExclusive);
    // [minInclusive, maxInclusive]
    static float Range(float minInclusive, float maxInclusive);
    static float value();
    static Key128 NewKey();
    static void InitState(uint64_t seed);
};

}  // namespace vex
