/*
 * Keeps one player's session with a room server: connecting, being seated in a room, exchanging
 * calls and streamed values, leaving. Work is driven by Service, which hands transport events to
 * HandleEvent and decoded messages to HandleMessage, then checks timeouts, pings and streams. The
 * request methods change the shared state_, send a message and return; the outcome reaches the
 * listeners from a later Service. A move to another server closes and reopens the same transport
 * while state_ stays JoiningRoom, so the game sees one long join.
 */
#include "platform/network/NetworkClient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace vex::net {
namespace {

// Limits how many records share one message: 70 waiting records leave StreamTick as messages of
// 32, 32 and 6.
constexpr std::size_t kRecordsPerStreamMessage = 32;
// A join-or-create whose held seat is gone when it arrives asks again on the new server; a cluster
// that keeps sending it on is given up after this many moves.
constexpr int kMaxMovesPerJoin = 3;

// Gives an empty string when the field cannot be read, so callers test for empty and cannot tell a
// missing field from an empty one.
std::string Str(const Json& m, const char* key) {
    std::string_view v;
    return ProtocolCodec::ReadString(m, key, v) ? std::string(v) : std::string();
}

// Reads through 64 bits so that a value too large is noticed instead of cut: 2147483648 gives 0,
// as does an unreadable field. Zero serves as "none" for actors, owners and the master client.
std::int32_t Int32(const Json& m, const char* key) {
    std::int64_t v = 0;
    if (!ProtocolCodec::ReadInt(m, key, v) || v < INT32_MIN || v > INT32_MAX) return 0;
    return static_cast<std::int32_t>(v);
}

}  // namespace

// The transport is used by reference and closed by the destructor, so it must outlive this client.
NetworkClient::NetworkClient(Transport& transport, ClientSettings settings)
    : transport_(transport), settings_(settings) {
    log_ = [](std::string_view line) {
        std::fprintf(stderr, "network: %.*s\n", static_cast<int>(line.size()), line.data());
    };
}

// Closes a live connection without telling the listeners.
NetworkClient::~NetworkClient() {
    if (state_ != ClientState::Disconnected) transport_.Close();
}

void NetworkClient::AddListener(NetworkListener* listener) {
    // A listener added twice is kept once, so it hears an event a single time; null is ignored.
    if (listener != nullptr && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void NetworkClient::RemoveListener(NetworkListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void NetworkClient::SetLog(LogFn log) { log_ = std::move(log); }

void NetworkClient::Log(const std::string& line) const {
    if (log_) log_(line);
}

// Listeners may remove themselves (or others) from inside a callback; a removed one is not called.
template <typename F>
void NetworkClient::Notify(F&& f) {
    // The loop runs over a copy because a callback may change listeners_ and invalidate its
    // iterators. The search compares pointers without following them, so a listener that removed
    // itself and was then destroyed is skipped. One added during a callback first hears the next
    // event.
    const std::vector<NetworkListener*> snapshot = listeners_;
    for (NetworkListener* l : snapshot) {
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
    }
}

// Stays true during a move between servers, even while the transport is reopening, because state_
// is then JoiningRoom.
bool NetworkClient::IsConnected() const {
    return state_ != ClientState::Disconnected && state_ != ClientState::ConnectingToMasterServer;
}

// True means that the attempt has begun. Service must then be called regularly; it reports
// OnConnectedToMaster or OnDisconnected.
bool NetworkClient::Connect(std::string_view gameVersion) {
    if (state_ != ClientState::Disconnected) {
        Log("connect ignored: already " + std::string(StateName()));
        return false;
    }
    gameVersion_.assign(gameVersion);
    state_ = ClientState::ConnectingToMasterServer;
    lastCause_ = DisconnectCause::None;
    // A Disconnect followed by Connect before the next Service drops the earlier callback, which
    // would otherwise look like the end of the new connection.
    disconnectNotifyPending_ = false;
    opened_ = false;
    moveTicket_.clear();
    ticketSent_ = false;
    // ResetRoom leaves this flag alone. If the connection dropped in the middle of a rejoin, a
    // stale true would make the next ordinary leave start a join.
    rejoining_ = false;
    rejoinUrl_.clear();
    rejoinTicket_.clear();
    connectClockPending_ = true;
    // Far enough in the past that the first ping is due as soon as the client is past connecting.
    lastPingSent_ = -1e9;
    pingMs_ = 0;
    transport_.Open();
    return true;
}

// Takes effect at once, but OnDisconnected waits for the next Service so that no listener runs
// inside the caller's own call. Dropped, which runs within Service, notifies immediately.
void NetworkClient::Disconnect() {
    if (state_ == ClientState::Disconnected) return;
    transport_.Close();
    state_ = ClientState::Disconnected;
    lastCause_ = DisconnectCause::ClientDisconnect;
    ResetRoom();
    disconnectNotifyPending_ = true;
}

void NetworkClient::Dropped(DisconnectCause cause, std::string_view why) {
    if (state_ == ClientState::Disconnected) return;
    transport_.Close();
    // The state and room are settled before the listeners hear of it, because Connect refuses to
    // start in any state but Disconnected and a listener may call it from OnDisconnected.
    state_ = ClientState::Disconnected;
    lastCause_ = cause;
    ResetRoom();
    Log("disconnected (" + std::string(CauseName(cause)) + ")" + (why.empty() ? "" : ": " + std::string(why)));
    Notify([&](NetworkListener& l) { l.OnDisconnected(cause); });
}

// Forgets what belongs to one room, including stream records not yet sent. The observers in
// streamViews_ stay registered and carry over to the next room.
void NetworkClient::ResetRoom() {
    room_ = RoomInfo{};
    localActor_ = 0;
    nextViewSerial_ = 1;
    viewOwners_.clear();
    pendingRecords_ = Json::array();
}

void NetworkClient::SendMessage(const Json& m) { transport_.Send(ProtocolCodec::Encode(m)); }

// Expects a clock in seconds that does not run backwards. Waiting events are handled before the
// timeouts are checked, so after a long pause between frames a message already queued refreshes
// lastHeard_ and keeps the connection alive.
void NetworkClient::Service(double now) {
    now_ = now;
    if (connectClockPending_) {
        // Timeouts count from the first frame after Connect: the clock is only known from Service.
        connectClockPending_ = false;
        connectStarted_ = lastHeard_ = now;
    }
    if (disconnectNotifyPending_) {
        disconnectNotifyPending_ = false;
        Notify([&](NetworkListener& l) { l.OnDisconnected(DisconnectCause::ClientDisconnect); });
    }
    if (state_ == ClientState::Disconnected) return;
    TransportEvent ev;
    while (state_ != ClientState::Disconnected && transport_.Poll(ev)) HandleEvent(ev);
    if (state_ == ClientState::Disconnected) return;

    if (state_ == ClientState::ConnectingToMasterServer) {
        if (now_ - connectStarted_ > settings_.connectTimeoutSeconds)
            Dropped(DisconnectCause::ConnectTimeout, "no answer from the server");
        return;
    }
    // This limit also covers a move: state_ is JoiningRoom then, so the connect timeout above does
    // not apply, and the move sets lastHeard_ to give the new server the full time.
    if (now_ - lastHeard_ > settings_.serverTimeoutSeconds) {
        Dropped(DisconnectCause::ServerTimeout, "nothing heard from the server");
        return;
    }
    if (now_ - lastPingSent_ >= settings_.pingIntervalSeconds) {
        lastPingSent_ = now_;
        // The ping carries our own clock, and the pong brings it back in "c", so no record of
        // outstanding pings is needed.
        SendMessage(Json{{"t", msg::kPing}, {"c", now_}});
    }
    if (InRoom()) StreamTick();
}

void NetworkClient::HandleEvent(TransportEvent& ev) {
    switch (ev.kind) {
        case TransportEvent::Kind::Opened:
            opened_ = true;
            lastHeard_ = now_;
            SendMessage(Json{{"t", msg::kHello}, {"v", kProtocolVersion}, {"game", gameVersion_}});
            if (state_ == ClientState::JoiningRoom && !moveTicket_.empty()) {
                // The server we moved to: the ticket goes with the hello (the server takes them in
                // order), a round trip sooner than after the welcome; the game only sees its join go on.
                SendMessage(Json{{"t", msg::kJoinTicket}, {"ticket", moveTicket_}});
                // The ticket is used once. ticketSent_ remembers it, so that a refusal that
                // follows can be recognised as the answer to the ticket.
                moveTicket_.clear();
                ticketSent_ = true;
            }
            return;
        case TransportEvent::Kind::Closed: {
            DisconnectCause cause = CauseFromCloseCode(ev.closeCode);
            // Code 0 means that no close code came from the peer. Before Opened, that is a failure
            // to resolve, connect or shake hands; after it, the cause found for code 0 stands.
            if (ev.closeCode == 0 && !opened_) cause = DisconnectCause::ConnectFailed;
            Dropped(cause, ev.reason);
            return;
        }
        case TransportEvent::Kind::Message: {
            // Set before decoding, so even an unreadable message counts as a sign of life; such a
            // message is logged and the connection kept.
            lastHeard_ = now_;
            Json m;
            if (!ProtocolCodec::Decode(ev.bytes, m)) {
                Log("ignored an undecodable message of " + std::to_string(ev.bytes.size()) + " bytes from the server");
                return;
            }
            HandleMessage(m);
            return;
        }
    }
}

void NetworkClient::HandleMessage(const Json& m) {
    const std::string_view t = ProtocolCodec::TypeOf(m);
    if (t == msg::kPong) {
        const auto it = m.find("c");
        if (it != m.end() && it->is_number()) {
            const double sent = it->get<double>();
            // Sent at 12.000 and back at 12.045 gives 45 ms. A time later than our clock is
            // ignored, as it would give a negative ping.
            if (sent <= now_) pingMs_ = static_cast<int>(std::lround((now_ - sent) * 1000.0));
        }
    } else if (t == msg::kPing) {
        SendMessage(Json{{"t", msg::kPong}});
    } else if (t == msg::kWelcome) {
        // After a move the new server's welcome arrives in JoiningRoom and is ignored here;
        // otherwise the running join would be reset and OnConnectedToMaster raised a second time.
        if (state_ != ClientState::ConnectingToMasterServer) return;
        region_ = Str(m, "region");
        state_ = ClientState::ConnectedToMasterServer;
        Notify([](NetworkListener& l) { l.OnConnectedToMaster(); });
    } else if (t == msg::kJoined) {
        OnJoined(m);
    } else if (t == msg::kMove) {
        OnMove(m);
    } else if (t == msg::kJoinRandomFailed || t == msg::kCreateFailed) {
        const std::string code = Str(m, "code"), text = Str(m, "msg");
        // Read before it is cleared: the repeat below happens once per ticket, and a second
        // refusal goes to the game instead of looping.
        const bool afterMove = ticketSent_;
        ticketSent_ = false;
        if (afterMove && state_ == ClientState::JoiningRoom && t == msg::kJoinRandomFailed &&
            joinRequest_.contains("create") && (code == err::kNoMatch || code == err::kBadTicket)) {
            // The seat we moved for went meanwhile: this server answers the same join-or-create.
            Log("the seat held for the move is gone (" + text + "): asking this server");
            SendMessage(joinRequest_);
            return;
        }
        // Back to the connected state before the callbacks, so a listener can answer a failed join
        // by calling CreateRoom at once.
        if (state_ == ClientState::JoiningRoom || state_ == ClientState::CreatingRoom)
            state_ = ClientState::ConnectedToMasterServer;
        Log(std::string(t) + ": " + text);
        if (t == msg::kJoinRandomFailed) {
            Notify([&](NetworkListener& l) { l.OnJoinRandomFailed(code, text); });
        } else {
            Notify([&](NetworkListener& l) { l.OnCreateRoomFailed(code, text); });
        }
    } else if (t == msg::kRejoin) {
        OnRejoin(m);
    } else if (t == msg::kLeft) {
        // The same message ends two kinds of leave. With rejoining_ set it is the middle of a
        // switch to an older room, so the client goes on joining and OnLeftRoom is not raised.
        if (state_ == ClientState::LeavingRoom && rejoining_) {
            rejoining_ = false;
            ResetRoom();
            state_ = ClientState::JoiningRoom;
            ticketSent_ = false;
            movesLeft_ = kMaxMovesPerJoin;
            const std::string url = std::exchange(rejoinUrl_, {}), ticket = std::exchange(rejoinTicket_, {});
            // An empty address means the older room is on this server. If Retarget refuses the
            // address, the join-or-create is likewise repeated here, since we have already left
            // the room.
            if (!url.empty() && transport_.Retarget(url)) {
                // The older room is on another server, a seat held there: go as after a move.
                Log("moving to " + url + " for a seat in an older room");
                // This switch uses up one of the three moves, leaving two for OnMove to follow.
                --movesLeft_;
                transport_.Close();
                moveTicket_ = ticket;
                opened_ = false;
                lastHeard_ = now_;
                transport_.Open();
                return;
            }
            // Out of the room we waited in alone: the same join-or-create again, which the older room answers.
            SendMessage(joinRequest_);
            return;
        }
        // A "left" that we did not ask for changes nothing.
        if (state_ != ClientState::LeavingRoom) return;
        state_ = ClientState::ConnectedToMasterServer;
        ResetRoom();
        Notify([](NetworkListener& l) { l.OnLeftRoom(); });
    } else if (t == msg::kError) {
        // A refusal is logged and passed on, but state_ stays as it was.
        const std::string code = Str(m, "code"), text = Str(m, "msg");
        Log("server refused " + (Str(m, "re").empty() ? std::string("a message") : Str(m, "re")) + ": " + text);
        Notify([&](NetworkListener& l) { l.OnServerError(code, text); });
    } else if (!InRoom()) {
        return;  // room traffic that crossed our leave
    } else if (t == msg::kRpc) {
        RpcEvent call;
        call.view = Int32(m, "view");
        call.name = Str(m, "name");
        call.sender = Int32(m, "from");
        const auto args = m.find("args");
        // A call without "args" is valid and has no parameters; one whose parameters cannot be
        // read is dropped whole, so listeners never get a partial list.
        if (args != m.end() && !ProtocolCodec::ReadValues(*args, call.args)) {
            Log("ignored call " + call.name + " with parameters of unknown kinds");
            return;
        }
        Notify([&](NetworkListener& l) { l.OnRpc(call); });
    } else if (t == msg::kStream) {
        OnStreamMessage(m);
    } else if (t == msg::kInstantiate) {
        const std::int32_t view = Int32(m, "view"), owner = Int32(m, "owner");
        const std::string tpl = Str(m, "tpl");
        // Recorded before the callback, so a listener can already ask for the owner or send a call
        // on the new view.
        viewOwners_[view] = owner;
        Notify([&](NetworkListener& l) { l.OnInstantiate(view, tpl, owner); });
    } else if (t == msg::kPlayerJoined) {
        const std::int32_t actor = Int32(m, "actor");
        room_.players.push_back(actor);
        Notify([&](NetworkListener& l) { l.OnPlayerEnteredRoom(actor); });
    } else if (t == msg::kPlayerLeft) {
        OnPlayerLeft(m);
    } else if (t == msg::kRoomUpdated) {
        // Starts from the current value, and a callback needs a difference. SetRoomOpen has
        // already stored our own change, so a server update with that same value raises nothing.
        bool open = room_.open;
        if (ProtocolCodec::ReadBool(m, "open", open) && open != room_.open) {
            room_.open = open;
            Notify([&](NetworkListener& l) { l.OnRoomOpenChanged(open); });
        }
    }
}

void NetworkClient::OnMove(const Json& m) {
    if (state_ != ClientState::JoiningRoom) return;
    const std::string url = Str(m, "url"), ticket = Str(m, "ticket");
    const bool socketAddress = url.rfind("ws://", 0) == 0 || url.rfind("wss://", 0) == 0;
    const bool orCreate = joinRequest_.contains("create");
    // Counts join-or-create moves alone; the short circuit leaves movesLeft_ untouched for a plain
    // random join. From 3, the first three moves find 3, 2 and 1 and are followed; the fourth
    // finds 0 and is not.
    if (orCreate && movesLeft_-- <= 0) {
        // Sent on again and again and never seated (the lobby is behind the rooms): this server
        // alone answers the join-or-create, so the player is seated here.
        Log("moved " + std::to_string(kMaxMovesPerJoin) + " times without a seat: asking this server alone");
        // The mark goes on a copy, so joinRequest_ stays as the game made it for later repeats.
        Json here = joinRequest_;
        here["here"] = true;
        SendMessage(here);
        return;
    }
    // Retarget comes last because success changes the transport's address; the cheaper checks must
    // pass first.
    if (!socketAddress || ticket.empty() || !transport_.Retarget(url)) {
        // Not followed. This is no "no room" (a seat exists, held for us elsewhere): the game is told
        // the join failed for this reason and does not open a room of its own for it.
        state_ = ClientState::ConnectedToMasterServer;
        const std::string text = "cannot follow a move to " + (url.empty() ? std::string("no address") : url);
        Log(text);
        Notify([&](NetworkListener& l) { l.OnJoinRandomFailed(err::kMoveFailed, text); });
        return;
    }
    Log("moving to " + url + " for a seat");
    transport_.Close();
    moveTicket_ = ticket;
    // Makes a failure to reach the new server count as ConnectFailed, like a first connection.
    opened_ = false;
    lastHeard_ = now_;
    transport_.Open();
}

// The server saw us wait alone while an older room of our request is open. Only a join-or-create's
// room, and only while alone: the game sees its objects of this room go, then a join as after its
// search (the seating starts again in the older room).
void NetworkClient::OnRejoin(const Json& m) {
    if (!InRoom() || room_.players.size() != 1 || !room_.open || !joinRequest_.contains("create")) return;
    // On another server (a cluster): its address and the ticket of the seat held there.
    rejoinUrl_ = Str(m, "url");
    rejoinTicket_ = Str(m, "ticket");
    const bool socketAddress = rejoinUrl_.rfind("ws://", 0) == 0 || rejoinUrl_.rfind("wss://", 0) == 0;
    // No address is fine and means this server, but an address needs a ticket with it, because the
    // seat there is claimed by ticket.
    if (!rejoinUrl_.empty() && (!socketAddress || rejoinTicket_.empty())) {
        Log("ignored a rejoin toward " + rejoinUrl_ + ": not a server this client can follow");
        rejoinUrl_.clear();
        rejoinTicket_.clear();
        return;
    }
    Log("an older room of this search is open: leaving this one to join it");
    // The ids are copied first because a callback may add views, for example through Instantiate,
    // and change viewOwners_ during the loop.
    std::vector<std::int32_t> views;
    for (const auto& [view, owner] : viewOwners_) views.push_back(view);
    for (const std::int32_t view : views) {
        Notify([&](NetworkListener& l) { l.OnObjectDestroyed(view); });
        if (!InRoom()) return;  // a listener left or disconnected meanwhile
    }
    // Set after the callbacks: the loop above relies on InRoom to notice a listener that left. The
    // rest of the switch happens when the server answers with "left".
    rejoining_ = true;
    state_ = ClientState::LeavingRoom;
    SendMessage(Json{{"t", msg::kLeave}});
}

// Accepted while joining or creating; a late answer in another state is ignored. The old room is
// wiped first so that none of its players, views or records mix with the new one.
void NetworkClient::OnJoined(const Json& m) {
    if (state_ != ClientState::JoiningRoom && state_ != ClientState::CreatingRoom) return;
    ResetRoom();
    ticketSent_ = false;
    room_.name = Str(m, "room");
    room_.maxPlayers = Int32(m, "max");
    localActor_ = Int32(m, "actor");
    room_.masterClient = Int32(m, "master");
    ProtocolCodec::ReadBool(m, "open", room_.open);
    if (const auto it = m.find("props"); it != m.end()) ProtocolCodec::ReadProperties(*it, room_.customProperties);
    if (const auto it = m.find("lobby"); it != m.end() && it->is_array()) {
        for (const auto& n : *it) {
            if (n.is_string()) room_.lobbyProperties.push_back(n.get<std::string>());
        }
    }
    if (const auto it = m.find("players"); it != m.end() && it->is_array()) {
        for (const auto& a : *it) {
            if (a.is_number_integer()) room_.players.push_back(a.get<std::int32_t>());
        }
    }
    // The room is complete and the state set before OnJoinedRoom, so a listener may call
    // Instantiate or Rpc from it. Both stream clocks start due, without a first wait.
    state_ = ClientState::Joined;
    nextStreamTick_ = nextSend_ = now_;
    Notify([](NetworkListener& l) { l.OnJoinedRoom(); });
}

// Listeners hear of the player's objects first, then of the player, then of a new master client.
// Each stage stops if a callback took us out of the room.
void NetworkClient::OnPlayerLeft(const Json& m) {
    const std::int32_t actor = Int32(m, "actor");
    const std::int32_t master = Int32(m, "master");
    room_.players.erase(std::remove(room_.players.begin(), room_.players.end(), actor), room_.players.end());
    std::vector<std::int32_t> gone;
    // The entries are erased before any callback runs, so listeners find these views without an
    // owner and may change the map themselves.
    for (auto it = viewOwners_.begin(); it != viewOwners_.end();) {
        if (it->second == actor) {
            gone.push_back(it->first);
            it = viewOwners_.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::int32_t view : gone) {
        Notify([&](NetworkListener& l) { l.OnObjectDestroyed(view); });
        if (!InRoom()) return;  // a listener left or disconnected meanwhile
    }
    Notify([&](NetworkListener& l) { l.OnPlayerLeftRoom(actor); });
    if (!InRoom()) return;
    // Zero means the message named no master, so the present one is kept.
    if (master != 0 && master != room_.masterClient) {
        room_.masterClient = master;
        Notify([&](NetworkListener& l) { l.OnMasterClientSwitched(master); });
    }
}

// True means the request went out; OnJoinedRoom or OnJoinRandomFailed follows. The stored request
// has no "create" part, so a refusal is handed to the game and not retried here.
bool NetworkClient::JoinRandomRoom(const NetProperties& expectedProperties, int expectedMaxPlayers) {
    if (state_ != ClientState::ConnectedToMasterServer) {
        Log("join-random ignored: " + std::string(StateName()) + ", not connected outside a room");
        return false;
    }
    state_ = ClientState::JoiningRoom;
    joinRequest_ = Json{{"t", msg::kJoinRandom},
                        {"props", ProtocolCodec::WriteProperties(expectedProperties)},
                        {"max", expectedMaxPlayers}};
    ticketSent_ = false;
    SendMessage(joinRequest_);
    return true;
}

bool NetworkClient::JoinOrCreateRoom(const NetProperties& expectedProperties, int expectedMaxPlayers,
                                     const RoomOptions& create) {
    if (state_ != ClientState::ConnectedToMasterServer) {
        Log("join-or-create ignored: " + std::string(StateName()) + ", not connected outside a room");
        return false;
    }
    state_ = ClientState::JoiningRoom;
    Json lobby = Json::array();
    for (const auto& n : create.lobbyProperties) lobby.push_back(n);
    // Kept whole because it may be sent again: after a lost seat, after too many moves, or after
    // leaving for an older room. The outer "max" and "props" describe the room sought, those
    // inside "create" the room to make if none fits.
    joinRequest_ = Json{{"t", msg::kJoinRandom},
                        {"props", ProtocolCodec::WriteProperties(expectedProperties)},
                        {"max", expectedMaxPlayers},
                        {"create", Json{{"max", create.maxPlayers},
                                        {"props", ProtocolCodec::WriteProperties(create.customProperties)},
                                        {"lobby", std::move(lobby)}}}};
    ticketSent_ = false;
    movesLeft_ = kMaxMovesPerJoin;
    SendMessage(joinRequest_);
    return true;
}

bool NetworkClient::CreateRoom(const RoomOptions& options) {
    if (state_ != ClientState::ConnectedToMasterServer) {
        Log("create-room ignored: " + std::string(StateName()) + ", not connected outside a room");
        return false;
    }
    state_ = ClientState::CreatingRoom;
    Json lobby = Json::array();
    for (const auto& n : options.lobbyProperties) lobby.push_back(n);
    SendMessage(Json{{"t", msg::kCreate},
                     {"max", options.maxPlayers},
                     {"props", ProtocolCodec::WriteProperties(options.customProperties)},
                     {"lobby", std::move(lobby)}});
    return true;
}

// The room's data stays readable until the server confirms; OnLeftRoom follows then.
bool NetworkClient::LeaveRoom() {
    if (!InRoom()) return false;
    state_ = ClientState::LeavingRoom;
    SendMessage(Json{{"t", msg::kLeave}});
    return true;
}

bool NetworkClient::SetRoomOpen(bool open) {
    if (!InRoom()) return false;
    // Changed locally without waiting for the server, so our own reads see the new value at once.
    room_.open = open;
    SendMessage(Json{{"t", msg::kSetOpen}, {"open", open}});
    return true;
}

// Scene views, 1 to kSceneViewMax, have no entry of their own and follow the master client, so
// their owner changes when the master does. Zero means an unknown view or no room.
std::int32_t NetworkClient::ViewOwner(std::int32_t view) const {
    if (!InRoom()) return 0;
    if (view >= 1 && view <= kSceneViewMax) return room_.masterClient;
    const auto it = viewOwners_.find(view);
    return it == viewOwners_.end() ? 0 : it->second;
}

std::int32_t NetworkClient::Instantiate(std::string_view templateName) {
    if (!InRoom()) {
        Log("instantiate of " + std::string(templateName) + " ignored: not in a room");
        return 0;
    }
    if (nextViewSerial_ >= kViewsPerActor || localActor_ > kMaxActor) {
        Log("instantiate of " + std::string(templateName) + " refused: no view ids left for this player");
        return 0;
    }
    // Each actor numbers views in its own block, so clients can pick ids without asking the
    // server: actor 3 starts at 3 * kViewsPerActor + 1. The check above keeps the serial below
    // kViewsPerActor, or it would run into actor 4's block. Serials are not reused within a room.
    const std::int32_t view = localActor_ * kViewsPerActor + nextViewSerial_++;
    // Entered at once, so Rpc accepts the new view without waiting for the server.
    viewOwners_[view] = localActor_;
    SendMessage(Json{{"t", msg::kInstantiate}, {"view", view}, {"tpl", std::string(templateName)}});
    return view;
}

bool NetworkClient::Rpc(std::int32_t view, std::string_view name, RpcTarget target, const NetValues& args) {
    if (!InRoom()) {
        Log("call " + std::string(name) + " not sent: not in a room");
        return false;
    }
    if (ViewOwner(view) == 0) {
        Log("call " + std::string(name) + " not sent: no view " + std::to_string(view));
        return false;
    }
    const Json m{{"t", msg::kRpc},
                 {"view", view},
                 {"name", std::string(name)},
                 {"target", static_cast<int>(target)},
                 {"args", ProtocolCodec::WriteValues(args)}};
    // Holds the first reason found; later checks run while it is empty, so an oversized name or
    // bad parameters are refused before encoding.
    std::string why;
    const CodecLimits limits;
    if (name.empty() || name.size() > limits.maxNameBytes) why = "call name must be 1 to 128 bytes";
    if (why.empty()) ProtocolCodec::CheckValues(m["args"], limits, why);
    std::string bytes;
    if (why.empty()) {
        // The size limit applies to the encoded bytes, and those same bytes are sent, which avoids
        // encoding twice.
        bytes = ProtocolCodec::Encode(m);
        if (bytes.size() > static_cast<std::size_t>(kDefaultMaxMessageBytes)) why = "message over 16 KiB";
    }
    if (!why.empty()) {
        Log("call " + std::string(name.substr(0, 64)) + " not sent: " + why);
        return false;
    }
    transport_.Send(bytes);
    // For these targets the caller's own listeners run here, before Rpc returns, without a round
    // trip to the server. The other targets cause no local call.
    if (target == RpcTarget::All || target == RpcTarget::AllBuffered) {
        RpcEvent call{view, std::string(name), args, localActor_};
        Notify([&](NetworkListener& l) { l.OnRpc(call); });
    }
    return true;
}

// A second observer for a view replaces the first, while null is ignored and removes nothing. The
// pointer is not owned: it must stay valid until RemoveStreamView.
void NetworkClient::AddStreamView(std::int32_t view, StreamObserver* observer) {
    if (observer != nullptr) streamViews_[view] = observer;
}

void NetworkClient::RemoveStreamView(std::int32_t view) { streamViews_.erase(view); }

void NetworkClient::StreamTick() {
    // With nobody else in the room there is no reader, so observers are not even asked.
    if (room_.players.size() < 2 || settings_.sendRate <= 0 || settings_.serializationRate <= 0) return;
    if (now_ >= nextStreamTick_) {
        // Counted from now, not from the missed time, so a long pause leads to one sample and no
        // burst. Sampling and sending have separate clocks: at 20 samples and 10 sends a second,
        // about two records per view wait for each send.
        nextStreamTick_ = now_ + 1.0 / settings_.serializationRate;
        std::vector<std::int32_t> views;
        for (const auto& [view, obs] : streamViews_) {
            if (IsMine(view)) views.push_back(view);
        }
        for (const std::int32_t view : views) {
            const auto it = streamViews_.find(view);  // an observer may have removed a view meanwhile
            if (it == streamViews_.end()) continue;
            NetStream w = NetStream::Writer();
            it->second->OnSerializeView(w);
            // An observer that writes nothing costs no record.
            if (!w.Values().empty())
                pendingRecords_.push_back(Json::array({view, ProtocolCodec::WriteValues(w.Values())}));
        }
    }
    if (now_ >= nextSend_ && !pendingRecords_.empty()) {
        nextSend_ = now_ + 1.0 / settings_.sendRate;
        Json items = Json::array();
        for (auto& r : pendingRecords_) {
            items.push_back(std::move(r));
            if (items.size() == kRecordsPerStreamMessage) {
                SendMessage(Json{{"t", msg::kStream}, {"items", std::move(items)}});
                items = Json::array();
            }
        }
        // Sends the remainder; after exactly 64 records nothing is left and no empty message goes
        // out.
        if (!items.empty()) SendMessage(Json{{"t", msg::kStream}, {"items", std::move(items)}});
        pendingRecords_ = Json::array();
    }
}

void NetworkClient::OnStreamMessage(const Json& m) {
    const std::int32_t sender = Int32(m, "from");
    const auto items = m.find("items");
    if (items == m.end() || !items->is_array()) return;
    for (const auto& item : *items) {
        // A record is a pair of view id and values, as StreamTick builds it. A malformed one is
        // skipped by itself and the rest of the message is still delivered.
        if (!item.is_array() || item.size() != 2 || !item[0].is_number_integer()) continue;
        const std::int32_t view = item[0].get<std::int32_t>();
        const auto it = streamViews_.find(view);
        // Looked up anew for each record because an observer may remove views from its callback.
        // Records for our own views are passed over, since this client is the one writing them.
        if (it == streamViews_.end() || IsMine(view)) continue;
        NetValues values;
        if (!ProtocolCodec::ReadValues(item[1], values)) continue;
        NetStream r = NetStream::Reader(std::move(values), sender);
        it->second->OnSerializeView(r);
    }
}

}  // namespace vex::net
