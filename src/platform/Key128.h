#pragma once
#include <cstdint>
#include <string>

namespace vex {

// A 128-bit random key (shuffle keys, unique ids). Ordered; prints like a GUID.
struct Key128 {
    uint64_t hi = 0, lo = 0;

    bool operator==(const Key128& o) const { return hi == o.hi && lo == o.lo; }
    bool operator!=(const Key128& o) const { return !(*this == o); }
    bool operator<(const Key128& o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }

    // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower-case hex.
    std::string ToString() const {
        static const char* hex = "0123456789abcdef";
        std::string s;
        s.reserve(36);
        for (int i = 0; i < 32; ++i) {
            if (i == 8 || i == 12 || i == 16 || i == 20) s.push_back('-');
            uint64_t word = i < 16 ? hi : lo;
            int shift = (15 - (i % 16)) * 4;
            s.push_back(hex[(word >> shift) & 0xF]);
        }
        return s;
    }
};

}  // namespace vex
