#pragma once
// The room core behind in-process transports, on a clock the caller drives: tests and the headless
// host run whole online rooms in one process with it. Messages travel with a settable one-way latency
// and are handed over in Advance, never from inside a client's call.
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/network/InProcessLink.h"
#include "server/core/RoomCore.h"

namespace vex::server {

class InProcessRoomServer : public net::InProcessHost, private RoomSink {
public:
    explicit InProcessRoomServer(ServerSettings settings = {});
    ~InProcessRoomServer() override;

    RoomCore& Core() { return core_; }
    void SetLatency(double oneWaySeconds) { latency_ = oneWaySeconds; }
    // The address every later connection comes from, for the limits per address (empty: none).
    void SetPeerAddress(std::string address) { peer_ = std::move(address); }
    // Moves the clock to `now`, hands over everything due in both directions and ticks the core.
    void Advance(double now);
    double Now() const { return now_; }
    std::size_t OpenLinks() const { return byTransport_.size(); }

    void ClientOpened(net::InProcessLink& link) override;
    void ClientSent(net::InProcessLink& link, std::string_view bytes) override;
    void ClientClosed(net::InProcessLink& link) override;

private:
    enum class Kind : std::uint8_t { Connect, Message, Disconnect, ToClientMessage, ToClientClose };
    struct Pending {
        double due;
        Kind kind;
        ConnId conn;
        std::string bytes;
        SharedBytes shared;
        std::uint16_t code = 0;
    };

    std::size_t Send(ConnId conn, const SharedBytes& bytes) override;
    void Close(ConnId conn, net::CloseCode code, std::string_view reason) override;
    void Run(Pending& p);
    void FinishClosed();

    RoomCore core_;
    double now_ = 0;
    double latency_ = 0;
    std::string peer_;
    double nextTick_ = 0;
    ConnId nextId_ = 1;
    std::unordered_map<net::InProcessLink*, ConnId> byTransport_;
    std::unordered_map<ConnId, net::InProcessLink*> byConn_;
    std::deque<Pending> queue_;         // due times never decrease: the latency is one constant
    std::vector<ConnId> closedByCore_;  // to report back as Disconnect once the core call returned
};

}  // namespace vex::server
