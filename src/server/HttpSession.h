#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <string>

namespace vex::server {

class RoomServer;

// One page connection: serves static files (keep-alive) until it asks for the WebSocket upgrade at
// /ws, then hands its socket to the server. `address` is the peer's, for the per-address cap.
class HttpSession {
public:
    static void Start(RoomServer& server, boost::asio::ip::tcp::socket socket, std::string address);
};

}  // namespace vex::server
