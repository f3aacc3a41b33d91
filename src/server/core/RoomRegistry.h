#pragma once
// The state and rules behind RoomCore: connections, rooms, matching and message handling.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/network/ProtocolCodec.h"
#include "server/core/Room.h"
#include "server/core/RoomCore.h"
#include "server/core/TokenBucket.h"

namespace vex::server {

class RoomRegistry {
public:
    RoomRegistry(ServerSettings settings, RoomSink& sink);

    bool Connect(ConnId conn, double now, std::string_view peer);
    void OnMessage(ConnId conn, std::string_view bytes, double now);
    void Disconnect(ConnId conn, double now);
    void Tick(double now);
    bool OnPingFrame(ConnId conn, double now);
    void SetLog(RoomCore::LogFn log) { log_ = std::move(log); }
    void SetReferee(RoomReferee* referee) { referee_ = referee; }
    const ServerSettings& Settings() const { return settings_; }
    RoomCoreStats Stats() const;

    void SetLobby(LobbyHooks* lobby) { lobby_ = lobby; }
    void SearchDone(ConnId conn, std::uint64_t search, const LobbyAnswer& answer, double now);
    void TicketChecked(ConnId conn, std::uint64_t search, const std::string& room, double now);

private:
    enum class ConnState : std::uint8_t { AwaitHello, Ready, Closing };
    // The check reads the assert in nlohmann::json's noexcept move as a throw.
    struct Connection {  // NOLINT(bugprone-exception-escape)
        ConnState state = ConnState::AwaitHello;
        std::int32_t actor = 0;
        Room* room = nullptr;
        std::uint32_t refusedInWindow = 0;
        TokenBucket bucket;
        double openedAt = 0;
        double lastReceived = 0;
        double lastPingSent = 0;
        double windowStart = 0;
        std::string gameVersion;
        std::uint64_t search = 0;  // the lobby search or ticket check under way, 0 when none
        net::Json pending;         // the join-random it answers: max and props
        std::string peer;          // the address, for the limits per address
    };
    using Json = net::Json;
    // The room a create, or the `create` of a join-or-create, describes.
    struct RoomPlan {
        std::int64_t max = 0;
        Json props = Json::object();
        std::vector<std::string> lobby;
    };
    // A room made for a join-or-create while the shared lobby looks for an older one: no members,
    // unlisted, kept for that one search.
    struct HeldRoom {
        std::uint64_t room = 0;  // its seq
        double since = 0;
    };

    static constexpr double kNever = 1e300;
    // The earliest time the tick may have to ping or close the connection (kNever when closing).
    double DueAt(const Connection& c) const;
    // Lowers the next walk's time to the connection's: after anything that may bring it forward.
    void Expect(const Connection& c);
    void Handle(ConnId id, Connection& c, std::string_view bytes);
    void Dispatch(ConnId id, Connection& c, std::string_view bytes);
    void OnHello(ConnId id, Connection& c, Json& m);
    void OnJoinRandom(ConnId id, Connection& c, Json& m);
    void OnCreate(ConnId id, Connection& c, Json& m);
    void OnLeave(ConnId id, Connection& c);
    void OnSetOpen(ConnId id, Connection& c, Json& m);
    void OnInstantiate(ConnId id, Connection& c, Json& m);
    void OnRpc(ConnId id, Connection& c, Json& m);
    void OnStream(ConnId id, Connection& c, Json& m);
    void OnPing(ConnId id, Json& m);
    void OnJoinTicket(ConnId id, Connection& c, Json& m);
    void MatchLocally(ConnId id, Connection& c, std::int64_t max, const Json& expected);
    // The oldest room of this server that a join-random (or, `orCreate`, a join-or-create) fits; null
    // when none.
    Room* FindLocal(const Connection& c, std::int64_t max, const Json& expected, bool orCreate);
    void CountFailedJoin(const Connection& c);
    void AnswerNoMatch(ConnId id, Connection& c, const char* text);
    // Reads a create's fields (refused as createFailed when bad); false when refused.
    bool ReadRoomPlan(ConnId id, Connection& c, Json& m, RoomPlan& out);
    // Makes an empty room (answers createFailed at the room cap: null).
    Room* MakeRoom(ConnId id, RoomPlan plan, const std::string& version, bool joinOrCreate);
    // `here`: this server's rooms alone, without asking the shared lobby.
    void JoinOrCreate(ConnId id, Connection& c, std::int64_t max, const Json& expected, RoomPlan plan, bool here);
    void DropHeldRoom(std::uint64_t search, bool wasListed);

    // The shared lobby (RoomRegistryLobby.cpp).
    static bool PairKey(const std::string& name, const Json& value, std::string& out);
    static std::string LobbyKey(const std::string& version, std::int64_t max, std::vector<std::string> pairs,
                                bool orCreate);
    std::vector<std::string> ListedPairs(const Room& room) const;
    std::vector<std::string> LobbyKeys(const Room& room) const;
    // The request's lobby key; false when it matches nothing anywhere.
    bool RequestKey(const Connection& c, std::int64_t max, const Json& expected, bool orCreate, std::string& out) const;
    bool SearchLobby(ConnId id, Connection& c, std::int64_t max, const Json& expected);
    LobbyRoom Listing(const Room& room) const;
    void ListInLobby(Room& room);
    Room* RoomNamed(const std::string& name);
    bool Seats(const Room& room, const Connection& c) const;

    bool ViewExists(const Room& room, std::int64_t view) const;
    std::int32_t ViewOwner(const Room& room, std::int64_t view) const;  // 0 when there is no such view
    // Interned keys of what matching compares; ids are never reused.
    std::uint32_t Intern(const std::string& key);
    void Release(const std::string& key);
    std::uint32_t Lookup(const std::string& key) const;  // 0: nobody has it
    void IndexKeys(const Room& room, std::vector<std::string>& keys) const;
    void JoinRoom(ConnId id, Connection& c, Room& room);
    void LeaveRoom(ConnId id, Connection& c);
    void RemoveRoom(Room& room);
    void UpdateIndex(Room& room);

    void Refuse(ConnId id, Connection& c, std::string_view type, const char* code, std::string_view text,
                bool answer = true);
    void CloseConn(ConnId id, Connection& c, net::CloseCode code, std::string_view reason);
    void Deliver(ConnId id, const SharedBytes& bytes);
    void DeliverToRoom(const Room& room, const SharedBytes& bytes, ConnId except);
    void ProcessSlowReaders();
    // Rooms that wait heal: the lone player of a younger room of a request is told to ask again
    // when an older room of the same request is open (see HealRooms).
    void HealRooms();
    // The same across the servers: asks the shared lobby, for rooms that wait alone, for an older room
    // of their request on another server (a few rooms per call, each until it is answered once).
    void HealAcross();
    void HealDone(ConnId id, Connection& c, const LobbyAnswer& answer);
    std::string FullLobbyKey(const Room& room) const;
    void Log(const std::string& line) const;
    static SharedBytes Pack(const Json& message);

    ServerSettings settings_;
    net::CodecLimits limits_;
    RoomSink& sink_;
    RoomCore::LogFn log_;
    LobbyHooks* lobby_ = nullptr;
    RoomReferee* referee_ = nullptr;
    // The referee's refusals are logged at most once a second, with how many went unlogged.
    bool Refereed(ConnId id, Connection& c, Room& room, std::int64_t view, std::string_view name, std::int64_t target,
                  const Json& args);
    double lastRefereeLog_ = -1;
    std::uint64_t refereeUnlogged_ = 0;
    std::uint64_t nextSearch_ = 1;
    std::unordered_map<std::uint64_t, HeldRoom> heldRooms_;  // by the search they wait for
    std::unordered_map<ConnId, Connection> conns_;
    // Times of the join-random requests that found no room, per address, oldest first.
    std::unordered_map<std::string, std::deque<double>> failedJoins_;
    std::unordered_map<std::string, std::size_t> roomsByAddress_;  // rooms that exist, per address made from
    // Drops the failures that have left the window; true when the address may still try.
    bool MayTryJoin(const std::string& peer, double* waitSeconds);
    std::unordered_map<std::uint64_t, std::unique_ptr<Room>> rooms_;
    // Open, not full rooms by what join-random asks (version, size or any, a subset of the lobby pairs),
    // oldest first: a join-random is one lookup.
    std::unordered_map<std::string, std::map<std::uint64_t, Room*>> joinable_;
    struct Interned {
        std::uint32_t id;
        std::size_t refs;
    };
    std::unordered_map<std::string, Interned> interned_;
    std::uint32_t nextInternId_ = 1;
    std::size_t bufferedBytes_ = 0;  // every room's buffer together
    double lastBudgetLog_ = 0;
    std::uint64_t nextRoomSeq_ = 1;
    std::vector<ConnId> slowReaders_;
    std::vector<std::string> healCheck_;  // join-or-create requests (index keys) whose rooms changed
    double lastHealAcross_ = 0;
    SharedBytes pingBytes_;
    RoomCoreStats stats_;
    double now_ = 0;  // time of the call being handled
    // No connection is due for a ping or a timeout before this (a lower bound: see Tick).
    double nextWalk_ = kNever;
};

}  // namespace vex::server
