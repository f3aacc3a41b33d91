#pragma once
// The room service without sockets, threads or clocks of its own: rooms, matching, the master client,
// networked objects, remote calls with their ordering and buffering, state streaming, limits.
//
// Use from the front (one thread, or one lock around every call):
//   RoomCore core(settings, sink);
//   core.Connect(id, now, peer)      a socket opened (false: refused, Close was already requested);
//                                    peer: its address, for limits per address (empty: none apply)
//   core.OnMessage(id, bytes, now)   one complete binary message arrived
//   core.Disconnect(id, now)         the socket is gone (after a Close too); the id may be reused later
//   core.Tick(now)                   every 0.1 s to 1 s: server pings, idle and handshake timeouts
// `now` is monotonic seconds from any origin. The core answers through RoomSink::Send and asks for
// closes through RoomSink::Close, always from inside one of the calls above; it never calls back
// into the front otherwise. A malformed or hostile message never throws out of these calls.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "server/core/LobbyHooks.h"
#include "server/core/RoomSink.h"
#include "server/core/ServerSettings.h"

namespace vex::server {

class RoomRegistry;
class RoomReferee;

struct RoomCoreStats {
    std::size_t connections = 0;
    std::size_t rooms = 0;
    std::uint64_t messagesIn = 0;
    std::uint64_t messagesOut = 0;     // deliveries (one per recipient)
    std::uint64_t refused = 0;         // messages answered with an error
    std::uint64_t closedByServer = 0;  // connections the core asked to close
    std::uint64_t refereeRefused = 0;  // remote calls the referee did not let through
};

class RoomCore {
public:
    using LogFn = std::function<void(std::string_view line)>;

    RoomCore(ServerSettings settings, RoomSink& sink);
    ~RoomCore();
    RoomCore(const RoomCore&) = delete;
    RoomCore& operator=(const RoomCore&) = delete;

    bool Connect(ConnId conn, double now, std::string_view peer = {});
    void OnMessage(ConnId conn, std::string_view bytes, double now);
    void Disconnect(ConnId conn, double now);
    void Tick(double now);
    // A WebSocket ping frame arrived: it is charged to the connection's rate like a message. True when
    // the front may answer it; a persistent ping flood is closed (4002) like any other.
    bool OnPingFrame(ConnId conn, double now);

    // Joins a shared lobby (optional, before the first connection): open rooms are listed there, and
    // join-random asks it first, oldest room first across the servers. The answers come back here.
    void SetLobby(LobbyHooks* lobby);
    void SearchDone(ConnId conn, std::uint64_t search, const LobbyAnswer& answer, double now);
    // `room` is the room of this server the ticket holds a seat in; empty when the ticket was refused.
    void TicketChecked(ConnId conn, std::uint64_t search, const std::string& room, double now);

    // Consults a referee before relaying each remote call (optional; null: none). Not owned.
    void SetReferee(RoomReferee* referee);

    // Log lines carry connection ids, sizes and reasons, never message contents. Default: stderr.
    void SetLog(LogFn log);

    const ServerSettings& Settings() const;
    RoomCoreStats Stats() const;

private:
    std::unique_ptr<RoomRegistry> impl_;
};

}  // namespace vex::server
