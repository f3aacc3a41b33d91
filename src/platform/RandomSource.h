#pragma once
#include <cstdint>

#include "platform/Key128.h"

namespace vex {

// The engine's one deterministic random source (xoshiro256**). Every random choice of game
// code goes through it, so a seed reproduces a whole match.
class RandomSource {
public:
    explicit RandomSource(uint64_t seed = 1) { Seed(seed); }

    void Seed(uint64_t seed);
    uint64_t seed() const { return seed_; }

    uint64_t NextU64();
    // Uniform in [minInclusive, maxExclusive); max <= min gives min.
    int Range(int minInclusive, int maxExclusive);
    // Uniform in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    // Uniform in [0, 1].
    float value();
    // A fresh 128-bit key.
    Key128 NewKey();

private:
    uint64_t s_[4];
    uint64_t seed_ = 1;
};

}  // namespace vex
