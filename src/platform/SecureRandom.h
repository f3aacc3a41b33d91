#pragma once
#include <cstddef>
#include <cstdint>

namespace vex {

// The system's secure random source (getrandom natively, WASI random_get in wasm), for values
// a stranger must not guess (room codes). Every call reports failure instead of guessing.
struct SecureRandom {
    static bool Fill(void* buffer, size_t length);
    static bool NextU64(uint64_t* out);
    // Uniform in [minInclusive, maxExclusive).
    static bool Range(int minInclusive, int maxExclusive, int* out);
};

}  // namespace vex
