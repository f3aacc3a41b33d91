#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vex::server {

// Builds RFC 6455 frames: unmasked for the server side, masked for clients (the load tool, tests).
class WebSocketFrameWriter {
public:
    static constexpr unsigned kText = 1;
    static constexpr unsigned kBinary = 2;
    static constexpr unsigned kClose = 8;
    static constexpr unsigned kPing = 9;
    static constexpr unsigned kPong = 10;
    static constexpr std::size_t kMaxHeader = 14;

    // Header of an unmasked final frame; returns its length (2, 4 or 10).
    static std::size_t Header(unsigned char* out, unsigned opcode, std::size_t payloadSize, bool fin = true);

    // Appends a whole frame. With a mask key the payload is masked (client to server).
    static void Append(std::string& out, unsigned opcode, std::string_view payload, bool fin = true,
                       const unsigned char* maskKey = nullptr);

    // The payload of a close frame: the code in network order and a reason (at most 123 bytes kept).
    static std::string ClosePayload(std::uint16_t code, std::string_view reason);
};

}  // namespace vex::server
