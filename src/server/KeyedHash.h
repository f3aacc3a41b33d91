#pragma once
// SipHash-2-4 under a key of the cluster: the lobby's names for requests and private codes, so that
// reading Redis tells nothing of the values behind them (a code cannot be walked offline without the key).
#include <cstdint>
#include <string>
#include <string_view>

namespace vex::server {

class KeyedHash {
public:
    // The key is derived from a secret every server of the cluster shares (any length; empty: a key
    // anyone can know, which still hides nothing worse than the unhashed text did).
    explicit KeyedHash(std::string_view secret = {});
    std::uint64_t Of(std::string_view text) const;
    // 16 lowercase hex digits of Of(text).
    std::string Hex(std::string_view text) const;
    static std::string Hex(std::uint64_t value);

private:
    static std::uint64_t Sip(std::uint64_t k0, std::uint64_t k1, std::string_view text);
    std::uint64_t k0_ = 0;
    std::uint64_t k1_ = 0;
};

}  // namespace vex::server
