#pragma once

#include <boost/beast/websocket/detail/utf8_checker.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vex::server {

// One thing the peer said, as far as the frame layer is concerned.
struct WebSocketEvent {
    enum class Kind { None, Message, Ping, Pong, Close, Fail };
    Kind kind = Kind::None;
    bool text = false;            // Message: a text message (else binary)
    std::string_view payload;     // Message/Ping/Pong: the data; Close: the reason
    std::uint16_t closeCode = 0;  // Close: the peer's code (0 = none given); Fail: the code to answer with
};

// Incremental RFC 6455 frame parser for one connection. It checks everything a peer can get wrong
// without extensions: reserved bits and opcodes, masking by role, control frame size and
// fragmentation, continuation order, non-minimal lengths, the message size cap, UTF-8 of text
// messages (fragment by fragment) and of close reasons, and close codes.
class WebSocketFrameParser {
public:
    enum class Role { Server, Client };

    WebSocketFrameParser(Role role, std::size_t maxMessageBytes);

    // Looks at data[0, size) (unmasking in place). Returns the bytes consumed: 0 means a whole frame
    // is not there yet. `event` is set when a frame completed something; a Fail leaves the parser
    // failed for good. Payload views stay valid until the next call or until `data` changes.
    std::size_t Next(char* data, std::size_t size, WebSocketEvent& event);

    bool Failed() const { return failed_; }
    // Bytes of a fragmented message held so far (kept here between frames).
    std::size_t HeldBytes() const { return message_.size(); }

private:
    std::size_t Fail(std::size_t consumed, std::uint16_t code, WebSocketEvent& event);

    Role role_;
    std::size_t maxMessageBytes_;
    bool failed_ = false;
    bool inMessage_ = false;  // a fragmented data message is in progress
    bool messageText_ = false;
    bool pendingClear_ = false;  // message_ was handed out as a view and is dropped on the next call
    std::string message_;
    boost::beast::websocket::detail::utf8_checker utf8_;
};

}  // namespace vex::server
