#pragma once
// The browser's WebSocket under NetworkClient. The page owns the socket (js/socket.js); this side
// holds what it handed over and lets NetworkClient poll it. The page queues whatever arrives
// between frames and hands it over at the start of the next animation frame, so a message reaches
// the game where input does, never from inside a socket event.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/network/Transport.h"

namespace vex {

class WebTransport : public net::Transport {
public:
    // The largest message taken from the server: a client message may be 16 KiB and the server
    // adds the sender, the player list and the like to what it passes on.
    static constexpr std::size_t kMaxMessageBytes = 16 * 1024 + 1024;
    // Close codes this side reports for a message it refused.
    static constexpr std::uint16_t kProtocolErrorCode = 1002;
    static constexpr std::uint16_t kTooBigCode = 1009;

    ~WebTransport() override { Close(); }

    void Open() override;
    void Send(std::string_view bytes) override;
    void Close() override;
    bool Poll(net::TransportEvent& out) override;

    // ---- the page's side (through the exports); `socket` names the page's connection ----
    void PageOpened(uint32_t socket);
    // Room for the next message or close reason of `length` bytes, or null: the socket is not the
    // current one, or the message is over the limit (then it is refused, logged and the
    // connection reported closed; the page closes its socket).
    char* PageBuffer(uint32_t socket, uint32_t length);
    // The bytes written into the buffer are one message.
    void PageMessage(uint32_t socket, uint32_t length);
    // The socket closed (code 0: it broke or never opened); the buffer holds the reason.
    void PageClosed(uint32_t socket, uint16_t code, uint32_t reasonLength);

    bool IsOpen() const { return open_; }
    uint32_t socket() const { return socket_; }

private:
    bool Current(uint32_t socket) const { return open_ && socket == socket_; }
    void Report(net::TransportEvent::Kind kind, std::string bytes = {}, uint16_t code = 0, std::string reason = {});

    uint32_t socket_ = 0;  // the page's connection of the last Open; earlier ones are stale
    bool open_ = false;    // between Open and a close from either side
    std::string inbox_;    // the buffer the page writes into
    std::deque<net::TransportEvent> events_;
};

}  // namespace vex
