/*
 * Turns text into a 64-bit number under a 128-bit key, and that number into hex. The constructor
 * runs the secret through Sip twice to make the two key halves; Of then runs the same function
 * under those halves. Nothing changes the halves afterwards, so processes given equal secrets
 * compute equal hashes.
 */
#include "server/KeyedHash.h"

#include <cstdio>
#include <cstring>

namespace vex::server {

namespace {

constexpr std::uint64_t Rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
    std::uint64_t v0, v1, v2, v3;
    void Round() {
        v0 += v1;
        v1 = Rotl(v1, 13);
        v1 ^= v0;
        v0 = Rotl(v0, 32);
        v2 += v3;
        v3 = Rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = Rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = Rotl(v1, 17);
        v1 ^= v2;
        v2 = Rotl(v2, 32);
    }
};

// Shifts the bytes together lowest first, so the value does not depend on the machine's byte
// order. n must be at most 8; 0 gives 0.
std::uint64_t LoadLittle(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

}  // namespace

std::uint64_t KeyedHash::Sip(std::uint64_t k0, std::uint64_t k1, std::string_view text) {
    State s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
            k1 ^ 0x7465646279746573ull};
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t m = LoadLittle(p + i, 8);
        s.v3 ^= m;
        s.Round();
        s.Round();
        s.v0 ^= m;
    }
    // The top byte carries the length modulo 256, the low ones the 0 to 7 leftover bytes. For 10
    // bytes, i stops at 8, two bytes are loaded and the top byte is 10.
    const std::uint64_t last = (static_cast<std::uint64_t>(n & 0xff) << 56) | LoadLittle(p + i, n - i);
    s.v3 ^= last;
    s.Round();
    s.Round();
    s.v0 ^= last;
    s.v2 ^= 0xff;
    for (int r = 0; r < 4; ++r) s.Round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

KeyedHash::KeyedHash(std::string_view secret) {
    // Two halves of the key from the secret under fixed keys of this program.
    k0_ = Sip(0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull, secret);
    k1_ = Sip(0x1716151413121110ull, 0x1f1e1d1c1b1a1918ull, secret);
}

std::uint64_t KeyedHash::Of(std::string_view text) const { return Sip(k0_, k1_, text); }

std::string KeyedHash::Hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string KeyedHash::Hex(std::string_view text) const { return Hex(Of(text)); }

}  // namespace vex::server
