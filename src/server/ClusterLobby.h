#pragma once
// This server's place in a cluster: its open rooms listed in a lobby kept in Redis, join-random across
// the servers, and the tickets of players who move here. Redis is spoken on a thread of its own, so
// that neither the room core nor the I/O thread ever waits for it; answers come back through `post`.
//
// Keys (PREFIX is "vex:"; a room id is "<server id>/<room name>"):
//   vex:server:<server id>  its public URL; expires after the lobby TTL without a heartbeat
//   vex:room:<room id>      hash: server, url, free, max, version, listed; same expiry
//   vex:lobby:<request>     sorted set of room ids by listing time on the Redis clock (oldest first); same expiry
//   vex:held:<room id>      sorted set of tickets by the time they lapse: seats held for movers
//   vex:ticket:<ticket>     the room id a ticket holds a seat in; single use, expires after the ticket TTL
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/core/LobbyHooks.h"

struct redisContext;

namespace vex::server {

class ClusterLobby : public LobbyHooks {
public:
    struct Settings {
        std::string redisHost = "127.0.0.1";
        std::uint16_t redisPort = 6379;
        std::string redisPassword;  // AUTH after connecting (empty: none); never logged
        std::string publicUrl;      // where clients reach this server: ws://host:port/ws
        double ttlSeconds = 10;     // a server silent this long drops out of the lobby with its rooms
        double ticketSeconds = 10;  // a move ticket's life, and so how long a seat stays held
    };
    using Post = std::function<void(std::function<void()>)>;
    using SearchAnswer = std::function<void(ConnId, std::uint64_t, const LobbyAnswer&)>;
    using TicketAnswer = std::function<void(ConnId, std::uint64_t, const std::string&)>;
    using Log = std::function<void(const std::string&)>;

    // `post` hands a call to the thread that owns the room core; the answers are called there.
    ClusterLobby(Settings settings, Post post, SearchAnswer searched, TicketAnswer checked, Log log);
    ~ClusterLobby() override;  // takes this server's rooms out of the lobby, best effort
    ClusterLobby(const ClusterLobby&) = delete;
    ClusterLobby& operator=(const ClusterLobby&) = delete;

    const std::string& ServerId() const { return serverId_; }
    bool Reachable() const { return reachable_; }

    void RoomListed(const LobbyRoom& room) override;
    void RoomUnlisted(const std::string& name) override;
    bool Search(ConnId conn, std::uint64_t search, const std::string& key) override;
    bool CheckTicket(ConnId conn, std::uint64_t search, const std::string& ticket) override;
    bool SearchOrList(ConnId conn, std::uint64_t search, const std::string& key, const LobbyRoom& created) override;

    // The lobby's name for a join-random request (what follows "vex:lobby:").
    static std::string RequestKey(const std::string& requestText);

private:
    struct Listing {
        LobbyRoom room;
        long long listedAtMs = 0;
    };
    struct Request {
        bool ticket = false;
        ConnId conn = 0;
        std::uint64_t search = 0;
        std::string text;                  // the request key or the ticket
        std::optional<LobbyRoom> created;  // a join-or-create: listed when the search finds nothing
    };

    void Run();
    bool Connect();
    void Drop(const char* what);
    bool Pipeline(const std::vector<std::vector<std::string>>& commands, std::vector<long long>* integers = nullptr);
    void Publish(const std::string& name, const Listing& listing, std::vector<std::vector<std::string>>& out) const;
    void Unpublish(const std::string& name, const std::vector<std::string>& keys,
                   std::vector<std::vector<std::string>>& out) const;
    void Heartbeat();
    long long LobbyTimeMs();
    void Answer(const Request& request);
    std::string RoomId(const std::string& name) const { return serverId_ + "/" + name; }

    Settings settings_;
    Post post_;
    SearchAnswer searched_;
    TicketAnswer checked_;
    Log log_;
    std::string serverId_;
    std::atomic<bool> reachable_{false};

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::unordered_map<std::string, std::optional<Listing>> dirty_;  // latest state per room, coalesced
    std::deque<Request> requests_;

    // Worker thread only.
    redisContext* redis_ = nullptr;
    std::map<std::string, Listing> rooms_;  // what this server has listed: republished when Redis returns
    double lastAttempt_ = -1e9;
    double lastBeat_ = -1e9;
    bool saidDown_ = false;
    std::thread thread_;
};

}  // namespace vex::server
