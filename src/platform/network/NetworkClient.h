#pragma once
// The game's view of the room service: connect with a game version, join or create rooms, the player
// list and master client, networked objects, remote calls and state streaming, ping and connection
// state. Runs on the game's one thread over any Transport; the host calls Service(now) every frame.
// No exceptions, no threads: this compiles for wasm as it is.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/network/NetStream.h"
#include "platform/network/NetworkListener.h"
#include "platform/network/NetworkTypes.h"
#include "platform/network/ProtocolCodec.h"
#include "platform/network/Transport.h"

namespace vex::net {

struct ClientSettings {
    double pingIntervalSeconds = 2.0;     // how often the round trip is measured
    double connectTimeoutSeconds = 10.0;  // from Connect to the welcome
    double serverTimeoutSeconds = 15.0;   // silence from the server that counts as a lost connection
    int sendRate = 20;                    // stream messages per second at most
    int serializationRate = 10;           // streaming ticks per second
};

class NetworkClient {
public:
    using LogFn = std::function<void(std::string_view line)>;

    explicit NetworkClient(Transport& transport, ClientSettings settings = {});
    ~NetworkClient();
    NetworkClient(const NetworkClient&) = delete;
    NetworkClient& operator=(const NetworkClient&) = delete;

    void AddListener(NetworkListener* listener);
    void RemoveListener(NetworkListener* listener);
    void SetLog(LogFn log);

    // Once per frame with monotonic seconds: takes what arrived, dispatches callbacks, pings, streams.
    void Service(double now);

    // Starts the connection (false when not disconnected). The game version travels with the hello,
    // which leaves when the transport has opened: SetGameVersion right after Connect still counts.
    bool Connect(std::string_view gameVersion);
    bool Connect() { return Connect(gameVersion_); }
    void SetGameVersion(std::string_view gameVersion) { gameVersion_.assign(gameVersion); }
    // Closes at once; OnDisconnected(ClientDisconnect) follows at the next Service, not from inside.
    void Disconnect();

    ClientState State() const { return state_; }
    const char* StateName() const { return net::StateName(state_); }
    bool IsConnected() const;  // welcomed, until disconnection
    bool InRoom() const { return state_ == ClientState::Joined; }
    const std::string& Region() const { return region_; }
    const std::string& GameVersion() const { return gameVersion_; }
    int Ping() const { return pingMs_; }  // last measured round trip, milliseconds
    DisconnectCause LastDisconnectCause() const { return lastCause_; }

    bool JoinRandomRoom(const NetProperties& expectedProperties, int expectedMaxPlayers);
    // Join-random that makes the room described by `create` when none fits, in one step at the
    // server: the answer is OnJoinedRoom (either way) or OnCreateRoomFailed, never "no room". A move
    // to another server is followed, and the request asked again there if its seat was lost meanwhile.
    bool JoinOrCreateRoom(const NetProperties& expectedProperties, int expectedMaxPlayers, const RoomOptions& create);
    bool CreateRoom(const RoomOptions& options);
    bool LeaveRoom();
    bool SetRoomOpen(bool open);

    const RoomInfo& CurrentRoom() const { return room_; }
    const std::vector<std::int32_t>& PlayerList() const { return room_.players; }
    std::int32_t LocalActor() const { return localActor_; }
    std::int32_t MasterClient() const { return room_.masterClient; }
    bool IsMasterClient() const { return InRoom() && localActor_ == room_.masterClient; }

    // Creates a networked object of ours: returns its view id (0 when refused); the caller makes the
    // local copy, every other client is told through OnInstantiate.
    std::int32_t Instantiate(std::string_view templateName);
    // Owner of a view: the master client for scene views (1..999), 0 when the view is unknown.
    std::int32_t ViewOwner(std::int32_t view) const;
    bool IsMine(std::int32_t view) const { return InRoom() && ViewOwner(view) == localActor_; }

    // Sends a named call; false (and a log line) when not in a room, for an unknown view, or when the
    // call breaks the protocol's default limits (then it does not run locally either).
    bool Rpc(std::int32_t view, std::string_view name, RpcTarget target, const NetValues& args);

    void SetSendRate(int perSecond) { settings_.sendRate = perSecond; }
    void SetSerializationRate(int perSecond) { settings_.serializationRate = perSecond; }
    int SendRate() const { return settings_.sendRate; }
    int SerializationRate() const { return settings_.serializationRate; }
    void AddStreamView(std::int32_t view, StreamObserver* observer);
    void RemoveStreamView(std::int32_t view);

private:
    void HandleEvent(TransportEvent& ev);
    void HandleMessage(const Json& m);
    void OnJoined(const Json& m);
    void OnMove(const Json& m);
    void OnRejoin(const Json& m);
    void OnPlayerLeft(const Json& m);
    void OnStreamMessage(const Json& m);
    void SendMessage(const Json& m);
    void Dropped(DisconnectCause cause, std::string_view why);
    void ResetRoom();
    void StreamTick();
    void Log(const std::string& line) const;
    template <typename F>
    void Notify(F&& f);

    Transport& transport_;
    ClientSettings settings_;
    LogFn log_;
    std::vector<NetworkListener*> listeners_;
    ClientState state_ = ClientState::Disconnected;
    DisconnectCause lastCause_ = DisconnectCause::None;
    std::string gameVersion_;
    std::string region_;
    double now_ = 0;
    double connectStarted_ = 0;
    double lastHeard_ = 0;
    double lastPingSent_ = -1e9;
    double nextStreamTick_ = 0;
    double nextSend_ = 0;
    int pingMs_ = 0;
    bool connectClockPending_ = false;
    bool opened_ = false;                   // the transport reported Opened
    bool disconnectNotifyPending_ = false;  // Disconnect() reports OnDisconnected at the next Service
    std::string moveTicket_;                // a cluster moved us: presented once the new server welcomes us
    Json joinRequest_;                      // the join-random under way, asked again after a lost move
    bool ticketSent_ = false;               // the answer awaited is the moved-to server's, for the ticket
    int movesLeft_ = 0;                     // moves one join-or-create may still follow
    bool rejoining_ = false;                // left a lone room to ask the join-or-create again
    std::string rejoinUrl_, rejoinTicket_;  // that rejoin is toward a seat held on another server
    RoomInfo room_;
    std::int32_t localActor_ = 0;
    std::int32_t nextViewSerial_ = 1;
    std::map<std::int32_t, std::int32_t> viewOwners_;  // networked objects of this room: view -> owner
    std::map<std::int32_t, StreamObserver*> streamViews_;
    Json pendingRecords_ = Json::array();
};

}  // namespace vex::net
