#pragma once
// A native WebSocket client transport (Boost.Beast) for tests, bots and tools: ws://host:port/path.
// Single-threaded like the rest of the client: Poll runs the socket work that is ready and never
// blocks; Wait blocks until something arrives, for programs that have nothing else to do.
#include <memory>
#include <string>
#include <string_view>

#include "platform/network/Transport.h"

namespace vex::net {

class WebSocketTransport : public Transport {
public:
    explicit WebSocketTransport(std::string url);
    ~WebSocketTransport() override;
    WebSocketTransport(const WebSocketTransport&) = delete;
    WebSocketTransport& operator=(const WebSocketTransport&) = delete;

    void Open() override;
    void Send(std::string_view bytes) override;
    void Close() override;
    bool Poll(TransportEvent& out) override;
    bool Retarget(std::string_view url) override;

    // Blocks up to `seconds` for socket work; true when an event is ready to poll.
    bool Wait(double seconds);
    const std::string& Url() const { return url_; }

private:
    struct Impl;
    std::string url_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vex::net
