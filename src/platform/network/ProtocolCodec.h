#pragma once
// Encoding of room-protocol messages, shared by every client and the room server. A message is one
// CBOR map (RFC 8949) with a type field "t"; docs/protocol.md lists every message. Decoding never throws
// and never aborts: anything that is not a small, shallow CBOR map is refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/network/NetValue.h"

namespace vex::net {

using Json = nlohmann::json;

struct CodecLimits {
    std::size_t maxStringBytes = 1024;
    std::size_t maxNameBytes = 128;
    std::size_t maxArrayElements = 256;
    std::size_t maxParams = 32;
    std::size_t maxProperties = 16;
};

class ProtocolCodec {
public:
    // Containers may nest this deep (message map, values, string array, stream records).
    static constexpr int kMaxDepth = 8;

    // Decodes one message; false unless the bytes are exactly one CBOR map within kMaxDepth.
    static bool Decode(std::string_view bytes, Json& out);
    static std::string Encode(const Json& message);
    // JSON text of a message for tests and debugging ("<undecodable N bytes>" when it is not one).
    static std::string Describe(std::string_view bytes);

    // The message type ("t"), or an empty view.
    static std::string_view TypeOf(const Json& message);

    // Field readers: false when the field is missing or of another kind.
    static bool ReadInt(const Json& message, const char* key, std::int64_t& out);
    static bool ReadBool(const Json& message, const char* key, bool& out);
    static bool ReadString(const Json& message, const char* key, std::string_view& out);

    // Checks that a JSON value is one NetValue within the limits; on failure `error` says why.
    static bool CheckValue(const Json& value, const CodecLimits& limits, std::string& error);
    // Checks an array of NetValues (at most limits.maxParams).
    static bool CheckValues(const Json& values, const CodecLimits& limits, std::string& error);
    // Checks a property map (at most limits.maxProperties names of at most maxNameBytes).
    static bool CheckProperties(const Json& properties, const CodecLimits& limits, std::string& error);

    // Conversions; the Read functions expect input that passed the matching Check.
    static Json WriteValue(const NetValue& value);
    static Json WriteValues(const NetValues& values);
    static Json WriteProperties(const NetProperties& properties);
    static bool ReadValue(const Json& value, NetValue& out);
    static bool ReadValues(const Json& values, NetValues& out);
    static bool ReadProperties(const Json& properties, NetProperties& out);

    static bool ValuesEqual(const NetValue& a, const NetValue& b);
};

}  // namespace vex::net
