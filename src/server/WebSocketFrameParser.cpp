/*
 * Takes one frame at a time off the front of a byte buffer and turns it into an event. Nothing of
 * an incomplete frame is remembered: the caller must offer the same bytes again with more behind
 * them, and the header is read afresh. What persists between calls is the state of a fragmented
 * message: its bytes so far, whether it is text, and the running UTF-8 check. Valid control frames
 * may fall between fragments and leave that state alone. After the first failure all further input
 * is swallowed without an event.
 */
#include "server/WebSocketFrameParser.h"

#include <cstring>

namespace vex::server {

namespace {

constexpr std::uint16_t kProtocolError = 1002;
constexpr std::uint16_t kInvalidPayload = 1007;
constexpr std::uint16_t kTooBig = 1009;

bool ValidCloseCode(std::uint16_t code) {
    if (code >= 3000 && code <= 4999) return true;
    switch (code) {
        case 1000:
        case 1001:
        case 1002:
        case 1003:
        case 1007:
        case 1008:
        case 1009:
        case 1010:
        case 1011:
        case 1012:
        case 1013:
        case 1014: return true;
        default: return false;
    }
}

void Unmask(char* data, std::size_t size, const unsigned char key[4]) {
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(data[i] ^ key[i & 3]);
}

}  // namespace

WebSocketFrameParser::WebSocketFrameParser(Role role, std::size_t maxMessageBytes)
    : role_(role), maxMessageBytes_(maxMessageBytes) {}

// Gives the memory of a half-collected message back, since nothing more will be added to it.
// Errors found in the header consume the whole input, errors found in a complete frame just that
// frame.
std::size_t WebSocketFrameParser::Fail(std::size_t consumed, std::uint16_t code, WebSocketEvent& event) {
    failed_ = true;
    message_.clear();
    message_.shrink_to_fit();
    event.kind = WebSocketEvent::Kind::Fail;
    event.closeCode = code;
    event.payload = {};
    return consumed;
}

std::size_t WebSocketFrameParser::Next(char* data, std::size_t size, WebSocketEvent& event) {
    event = WebSocketEvent{};
    // The previous payload may have pointed into message_, so it can be dropped only now. Up to
    // 4096 bytes of capacity stay for reuse.
    if (pendingClear_) {
        pendingClear_ = false;
        message_.clear();
        if (message_.capacity() > 4096) message_.shrink_to_fit();
    }
    if (failed_) return size;
    if (size < 2) return 0;

    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const bool fin = (bytes[0] & 0x80) != 0;
    const unsigned rsv = bytes[0] & 0x70;
    const unsigned opcode = bytes[0] & 0x0F;
    const bool masked = (bytes[1] & 0x80) != 0;
    std::uint64_t length = bytes[1] & 0x7F;

    // Everything the first two bytes can get wrong is refused before waiting for more.
    if (rsv != 0) return Fail(size, kProtocolError, event);
    const bool control = (opcode & 0x08) != 0;
    if (opcode > 2 && opcode != 8 && opcode != 9 && opcode != 10) return Fail(size, kProtocolError, event);
    if (control && (!fin || length > 125)) return Fail(size, kProtocolError, event);
    if (masked != (role_ == Role::Server)) return Fail(size, kProtocolError, event);
    if (opcode == 0 && !inMessage_) return Fail(size, kProtocolError, event);
    if ((opcode == 1 || opcode == 2) && inMessage_) return Fail(size, kProtocolError, event);

    std::size_t header = 2;
    if (length == 126) {
        if (size < 4) return 0;
        length = (std::uint64_t{bytes[2]} << 8) | bytes[3];
        if (length < 126) return Fail(size, kProtocolError, event);
        header = 4;
    } else if (length == 127) {
        if (size < 10) return 0;
        length = 0;
        for (int i = 0; i < 8; ++i) length = (length << 8) | bytes[2 + i];
        if ((length >> 63) != 0 || length <= 0xFFFF) return Fail(size, kProtocolError, event);
        header = 10;
    }
    if (!control) {
        const std::uint64_t held = inMessage_ ? message_.size() : 0;
        // Judged on the announced length, before the payload arrives: with a cap of 1000 and 600
        // bytes held, a continuation of 401 is refused at once. Testing the length alone first
        // keeps a huge value from wrapping the sum.
        if (length > maxMessageBytes_ || held + length > maxMessageBytes_) return Fail(size, kTooBig, event);
    }
    unsigned char key[4] = {0, 0, 0, 0};
    if (masked) {
        if (size < header + 4) return 0;
        std::memcpy(key, bytes + header, 4);
        header += 4;
    }
    // The checks above guarantee size >= header, so the subtraction cannot underflow.
    if (size - header < length) return 0;

    const std::size_t consumed = header + static_cast<std::size_t>(length);
    char* payload = data + header;
    const std::size_t payloadSize = static_cast<std::size_t>(length);
    // Reached only once the whole frame is present. Unmasking a partial frame would XOR the same
    // bytes again on the next attempt and scramble them.
    if (masked) Unmask(payload, payloadSize, key);

    if (control) {
        if (opcode == 9 || opcode == 10) {
            event.kind = opcode == 9 ? WebSocketEvent::Kind::Ping : WebSocketEvent::Kind::Pong;
            event.payload = std::string_view(payload, payloadSize);
            return consumed;
        }
        // Close: empty, or a two-byte code and an optional UTF-8 reason.
        if (payloadSize == 1) return Fail(consumed, kProtocolError, event);
        std::uint16_t code = 0;
        std::string_view reason;
        if (payloadSize >= 2) {
            code = static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                              static_cast<unsigned char>(payload[1]));
            if (!ValidCloseCode(code)) return Fail(consumed, kProtocolError, event);
            reason = std::string_view(payload + 2, payloadSize - 2);
            // A separate checker, because utf8_ may be halfway through a fragmented text message
            // that this close frame interrupts.
            boost::beast::websocket::detail::utf8_checker check;
            if (!check.write(reinterpret_cast<const std::uint8_t*>(reason.data()), reason.size()) || !check.finish()) {
                return Fail(consumed, kInvalidPayload, event);
            }
        }
        event.kind = WebSocketEvent::Kind::Close;
        event.closeCode = code;
        event.payload = reason;
        return consumed;
    }

    // A continuation has opcode 0 and keeps the type and UTF-8 state of the first fragment, so a
    // character may be split across frames.
    if (opcode != 0) {
        messageText_ = opcode == 1;
        utf8_.reset();
    }
    if (messageText_ && !utf8_.write(reinterpret_cast<const std::uint8_t*>(payload), payloadSize)) {
        return Fail(consumed, kInvalidPayload, event);
    }
    if (!fin) {
        inMessage_ = true;
        message_.append(payload, payloadSize);
        return consumed;
    }
    // The message as a whole must not end inside a character.
    if (messageText_ && !utf8_.finish()) return Fail(consumed, kInvalidPayload, event);
    event.kind = WebSocketEvent::Kind::Message;
    event.text = messageText_;
    if (inMessage_) {
        message_.append(payload, payloadSize);
        event.payload = message_;
        inMessage_ = false;
        pendingClear_ = true;
    } else {
        event.payload = std::string_view(payload, payloadSize);
    }
    return consumed;
}

}  // namespace vex::server
