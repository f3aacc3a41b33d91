#pragma once
// The byte pipe under NetworkClient: one message in, one message out, in order. Implementations: the
// in-process transport (tests, headless), a native WebSocket client (tools, bots) and, in the browser,
// the JavaScript host's WebSocket. Polled from the game's one thread; no callbacks, no threads.
#include <cstdint>
#include <string>
#include <string_view>

namespace vex::net {

struct TransportEvent {
    enum class Kind : std::uint8_t { Opened, Message, Closed };
    Kind kind = Kind::Message;
    std::string bytes;            // Message: one complete binary message
    std::uint16_t closeCode = 0;  // Closed: the WebSocket close code (0 when the connection failed or broke)
    std::string reason;           // Closed: the peer's reason or what went wrong
};

class Transport {
public:
    virtual ~Transport() = default;
    // Starts connecting to the address the transport was made for; Opened or Closed follows.
    virtual void Open() = 0;
    // Queues one message; only meaningful between Opened and Closed.
    virtual void Send(std::string_view bytes) = 0;
    // Closes from this side; no further events are reported.
    virtual void Close() = 0;
    // Takes the next event, if any.
    virtual bool Poll(TransportEvent& out) = 0;
    // Points the next Open at another server (a cluster moved the player there). False when this
    // transport has only one server (in-process) or the address is not one it can open.
    virtual bool Retarget(std::string_view url) {
        (void)url;
        return false;
    }
};

}  // namespace vex::net
