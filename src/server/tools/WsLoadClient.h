#pragma once

#include <boost/asio/steady_timer.hpp>

#include <memory>
#include <string>

#include "LoadClient.h"
#include "LoadSocket.h"
#include "server/WebSocketFrameParser.h"

namespace vex::server {

// A player on the room server: WebSocket upgrade and hello sent at once, then a room by matching
// properties, then remote calls to all through the server.
class WsLoadClient : public LoadClient {
public:
    WsLoadClient(LoadWorker& worker, int room, int seat);
    void Start() override;
    void Join(bool opener) override;
    void Send(LoadMessage kind, std::int32_t stamp) override;
    void Close() override;

private:
    void OnBytes(char* data, std::size_t size);
    void OnMessage(std::string_view payload);
    void SendMessage(const std::string& encoded);

    LoadSocket socket_;
    WebSocketFrameParser parser_;
    std::string leftover_;
    bool upgraded_ = false;
    bool closing_ = false;
    int joinAttempts_ = 0;
    std::uint32_t mask_;
    std::unique_ptr<boost::asio::steady_timer> retry_;
};

}  // namespace vex::server
