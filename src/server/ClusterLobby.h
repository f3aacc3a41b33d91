#pragma once
// This server's place in a cluster: its open rooms listed in a lobby kept in Redis, join-random across
// the servers, and the tickets of players who move here. Redis is spoken on a thread of its own, so
// that neither the room core nor the I/O thread ever waits for it; answers come back through `post`.
// Searches go first on that thread: listings and renewals are sent in small batches between them.
//
// Every write to Redis is a script that does nothing once its deadline (on the Redis clock) has
// passed, so that commands left in a socket to a stalled Redis cannot act when it wakes up.
// The keys are in docs/protocol.md ("Several servers").
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/KeyedHash.h"
#include "server/RedisConnection.h"
#include "server/core/LobbyHooks.h"

namespace vex::server {

class ClusterLobby : public LobbyHooks {
public:
    struct Settings {
        std::string redisHost = "127.0.0.1";
        std::uint16_t redisPort = 6379;
        std::string redisPassword;  // AUTH after connecting (empty: none); never logged
        // Key of the names of requests in Redis, shared by the cluster (empty: the Redis password).
        std::string lobbySecret;
        std::string publicUrl;       // where clients reach this server: ws://host:port/ws
        double ttlSeconds = 10;      // a server silent this long drops out of the lobby with its rooms
        double ticketSeconds = 10;   // a move ticket's life, and so how long a seat stays held
        double deadlineSeconds = 1;  // every Redis call: beyond, the connection is dropped
        // The failed-join limit, counted in Redis for the whole cluster (as the room core's settings).
        std::size_t maxFailedJoins = 30;
        double failedJoinWindowSeconds = 60;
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
    bool SearchOrList(ConnId conn, std::uint64_t search, const std::string& key, const LobbyRoom& created) override;
    bool SearchOlder(ConnId conn, std::uint64_t search, const std::string& key, const std::string& name) override;
    bool CheckTicket(ConnId conn, std::uint64_t search, const std::string& ticket) override;
    void FailedJoin(const std::string& address, double now) override;
    std::size_t FailedJoinsAcross(const std::string& address, double now, double windowSeconds,
                                  double* oldest) override;

    // The lobby's name for a join-random request (what follows "vex:lobby:") under a cluster's secret.
    static std::string RequestKey(const std::string& requestText, const std::string& secret);

private:
    // What this server keeps of a listed room: the names of its requests, hashed, not their text.
    struct Listing {
        int freeSeats = 0;
        int maxPlayers = 0;
        std::string gameVersion;
        std::vector<std::uint64_t> lists;
        long long listedAtMs = 0;    // first listing on the Redis clock; 0 until Redis has it
        std::uint64_t reflects = 0;  // the last answer the core had begun to handle when it said this
    };
    // The core thread's view of the answers it handles, shared with the answers posted to it (which
    // may outlive the lobby): a search that offers a room of this server takes its seat in Redis at
    // once, and the core's next listing of the room says whether the seat was taken.
    struct Handling {
        std::mutex mutex;           // the core thread's, but tests may list rooms from another
        std::uint64_t started = 0;  // the last answer begun
        std::string room;           // the room of this server that answer offered
        bool listed = false;        // the core listed or unlisted that room meanwhile
        std::vector<std::pair<std::string, std::uint64_t>> returned;  // offered seats nobody took
    };
    struct Request {
        enum class Kind : std::uint8_t { Search, SearchOrList, Older, Ticket };
        Kind kind = Kind::Search;
        ConnId conn = 0;
        std::uint64_t search = 0;
        std::string text;         // the request key or the ticket
        std::string createdName;  // SearchOrList: the room to list; Older: the room to stop at
        Listing created;
    };
    using Command = RedisConnection::Command;

    Listing Compact(const LobbyRoom& room) const;
    void Run();
    void Apply(const std::string& name, std::optional<Listing> listing);
    void TryOpen();
    void Drop(const std::string& what, const std::string& why);
    RedisConnection::Reply Eval(const char* script, std::vector<std::string> keys, std::vector<std::string> args,
                                const std::string& what);
    long long Deadline() const;
    void AppendRoom(const std::string& name, const Listing& listing, std::vector<std::string>& args) const;
    void FlushUnlisted();
    void FlushListed();
    void Beat();
    void RenewSome();
    void Answer(Request& request);
    void CountFailure(const std::string& address, double now);
    std::string RoomId(const std::string& name) const { return serverId_ + "/" + name; }
    std::string ListName(std::uint64_t list) const;
    double NextWake() const;

    Settings settings_;
    Post post_;
    SearchAnswer searched_;
    TicketAnswer checked_;
    Log log_;
    std::string serverId_;
    KeyedHash hash_;
    std::atomic<bool> reachable_{false};

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::unordered_map<std::string, std::optional<Listing>> dirty_;  // latest state per room, coalesced
    std::deque<Request> requests_;
    std::shared_ptr<Handling> handling_ = std::make_shared<Handling>();
    std::vector<std::pair<std::string, double>> failures_;  // failed joins to count: address, core time

    // What Redis last said of an address's failed joins, on the core's clock; any thread.
    std::mutex acrossMutex_;
    std::unordered_map<std::string, std::vector<double>> across_;

    // Worker thread only.
    RedisConnection redis_;
    std::map<std::string, Listing> rooms_;                        // listed, or to be listed when Redis answers
    std::set<std::string> toPublish_;                             // rooms whose state Redis has not taken yet
    std::map<std::string, std::vector<std::uint64_t>> unlisted_;  // rooms to take out: kept across reconnects
    std::vector<std::string> renewQueue_;
    std::size_t renewNext_ = 0;
    bool renewLists_ = false;
    double renewEvery_ = 0;
    double nextRenew_ = 0;
    double lastAttempt_ = -1e9;
    double flushPausedUntil_ = 0;  // after Redis refused a script
    double lastBeat_ = -1e9;
    std::uint64_t beats_ = 0;
    std::uint64_t failuresSent_ = 0;
    std::uint64_t answers_ = 0;
    // Per room, the answers that offered one of its seats and that the core's listing does not reflect yet.
    std::unordered_map<std::string, std::vector<std::uint64_t>> offered_;
    bool everOpen_ = false;
    bool saidDown_ = false;
    std::thread thread_;
};

}  // namespace vex::server
