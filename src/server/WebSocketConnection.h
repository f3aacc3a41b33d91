#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/WebSocketFrameParser.h"
#include "server/core/RoomSink.h"

namespace vex::server {

class RoomServer;

// One upgraded connection. Reads wait for readiness and then take the bytes into the server's shared
// scratch buffer, so an idle connection holds no read buffer; only a partial frame is kept. Writes
// are queued as shared message bytes plus a small frame header and leave in one gathered send.
class WebSocketConnection : public std::enable_shared_from_this<WebSocketConnection> {
public:
    enum class State { Open, Closing, Closed };

    WebSocketConnection(RoomServer& server, boost::asio::ip::tcp::socket socket, ConnId id, std::string address);
    ~WebSocketConnection();

    ConnId Id() const { return id_; }
    const std::string& Address() const { return address_; }
    State GetState() const { return state_; }
    // Memory held by queued messages: their bytes and bookkeeping (what the backlog cap counts).
    std::size_t Backlog() const { return heldBytes_; }

    // Starts reading; `leftover` holds bytes that arrived with the upgrade request.
    void Start(std::string leftover);

    // Queues one binary message (Open only).
    void QueueMessage(const SharedBytes& bytes);
    // Sends a close frame after what is queued, then waits (bounded) for the peer to hang up.
    void BeginClose(std::uint16_t code, std::string_view reason);
    // A reader too slow for its backlog: drops what it has not read and sends the close frame behind
    // whatever frame is half written, best effort (bounded by the linger).
    void CloseSlowReader(std::uint16_t code, std::string_view reason);
    // Closes the socket at once.
    void Abort();
    // Called by the server after a round of events: writes what is queued.
    void Flush();
    // The linger after our close frame has run out.
    bool LingerExpired(double now) const { return state_ == State::Closing && now >= closeDeadline_; }

private:
    struct Outgoing {
        SharedBytes bytes;
        unsigned char header[10];
        std::uint8_t headerSize;
    };

    void WaitReadable();
    void OnReadable(bool inLine = false);
    void Yield();
    void QueuePong(std::string_view payload);
    void Dequeue(std::size_t count);
    void Process(char* data, std::size_t size);
    bool HandleEvent(const WebSocketEvent& event);
    void QueueControl(unsigned opcode, std::string payload);
    void Queue(SharedBytes bytes, unsigned opcode);
    void WaitWritable();
    void Finish();

    RoomServer& server_;
    boost::asio::ip::tcp::socket socket_;
    ConnId id_;
    std::string address_;  // the peer's, for the limits per address and the log
    State state_ = State::Open;
    WebSocketFrameParser parser_;
    std::string leftover_;
    std::vector<Outgoing> queue_;
    std::size_t queuedBytes_ = 0;  // wire bytes not yet written
    std::size_t heldBytes_ = 0;    // memory of the queue (see Backlog)
    std::ptrdiff_t pongAt_ = -1;   // a queued pong not yet begun: a newer ping replaces it
    std::size_t framesLeft_ = 0;   // of this read turn
    bool backlogged_ = false;      // leftover_ holds frames or a read that wait for the next turn
    std::size_t sentInFirst_ = 0;  // bytes of queue_.front() (header + payload) already sent
    double closeDeadline_ = 0;
    bool closeQueued_ = false;
    bool shutdownSent_ = false;
    bool waitingRead_ = false;
    bool waitingWrite_ = false;
    bool dirty_ = false;
    bool deferred_ = false;      // waiting for the server's write-combining timer
    double lastSend_ = -1e9;     // when bytes last left (seconds, server clock)
    bool disconnected_ = false;  // the room core has been told this connection is gone

    friend class RoomServer;
};

}  // namespace vex::server
