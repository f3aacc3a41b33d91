#pragma once
// The browser's WebSocket under NetworkClient. The page owns the sockets (js/socket.js); each
// transport holds what the page handed over for its own and lets NetworkClient poll it. The page
// queues whatever arrives between frames and hands it over at the start of the next animation
// frame, so a message reaches the game where input does, never from inside a socket event.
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

    WebTransport() = default;
    ~WebTransport() override { Close(); }
    WebTransport(const WebTransport&) = delete;
    WebTransport& operator=(const WebTransport&) = delete;

    void Open() override;
    void Send(std::string_view bytes) override;
    void Close() override;
    bool Poll(net::TransportEvent& out) override;
    // Later opens go to this server instead of the page's own (checked here and again by the page).
    bool Retarget(std::string_view url) override;

    // The transport whose open connection the page numbers `socket`, or null (closed, or stale).
    static WebTransport* ForSocket(uint32_t socket);

    // ---- the page's side, for this transport's open socket (through the exports) ----
    void PageOpened();
    // Room for the next message or close reason of `length` bytes, or null when the message is
    // over the limit (then it is refused, the connection reported closed and the page's socket
    // closed).
    char* PageBuffer(uint32_t length);
    // The bytes written into the buffer are one message.
    void PageMessage(uint32_t length);
    // The socket closed (code 0: it broke or never opened); the buffer holds the reason.
    void PageClosed(uint16_t code, uint32_t reasonLength);

    bool IsOpen() const { return socket_ != 0; }

private:
    void Report(net::TransportEvent::Kind kind, std::string bytes = {}, uint16_t code = 0, std::string reason = {});
    // Ends the connection from this side with a close event of its own.
    void Refuse(uint16_t code, std::string reason);
    void Forget();

    std::string url_;      // empty: the page's own server
    uint32_t socket_ = 0;  // the page's number of the open connection; 0 between connections
    std::string inbox_;    // the buffer the page writes into
    std::deque<net::TransportEvent> events_;
};

}  // namespace vex
