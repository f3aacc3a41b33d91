/*
 * Draws random bytes from the system and maps them to integer ranges by rejection sampling,
 * passing a failed read up as false.
 */
#include "platform/SecureRandom.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace vex {

bool SecureRandom::Fill(void* buffer, size_t length) {
    auto* p = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        size_t chunk = length > 256 ? 256 : length;  // getentropy's limit per call
        if (getentropy(p, chunk) != 0) return false;
        p += chunk;
        length -= chunk;
    }
    return true;
}

bool SecureRandom::NextU64(uint64_t* out) { return Fill(out, sizeof *out); }

bool SecureRandom::Range(int minInclusive, int maxExclusive, int* out) {
    if (maxExclusive <= minInclusive) {
        *out = minInclusive;
        return true;
    }
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Largest multiple of span that fits; draws at or above it are repeated, since a plain
    // remainder would favour low results. For span 10, UINT64_MAX % 10 is 5, so the top six values
    // are redrawn.
    uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t r;
    do {
        if (!NextU64(&r)) return false;
    } while (r >= limit);
    *out = static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
    return true;
}

}  // namespace vex
