/*
 * Runs the rooms of one server: it checks each incoming message, changes the room it concerns and
 * sends the results out through the sink. A message passes the size and rate checks, is decoded
 * and dispatched by type, and the handler either refuses it or acts on the sender's connection and
 * room. Rooms that can be joined sit in an index keyed by version, size and interned property
 * pairs, which must be updated whenever seats, openness or membership change. Sending only notes
 * connections whose backlog is too large; they are closed at the end of the outer call, when no
 * loop over members is running. Each outer call first stores its time in now_, which the inner
 * steps read.
 */
#include "server/core/RoomRegistry.h"

#include "server/core/RoomReferee.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

namespace vex::server {
namespace {

// How long a room made for a join-or-create waits for the lobby's answer at most.
constexpr double kHeldRoomSeconds = 30;

using net::Json;
using net::ProtocolCodec;
namespace msg = net::msg;
namespace err = net::err;

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
bool ValidUtf8(std::string_view text) {
    // Read as unsigned, since the comparisons with 0x80 and above would fail for bytes held in a
    // signed char.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        // The number of bytes that follow the lead byte.
        std::size_t n = 0;
        unsigned lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
        // 0xC0 and 0xC1 are left out because they could only start overlong forms; they and stray
        // continuation bytes end in the last branch.
        if (b >= 0xC2 && b <= 0xDF) {
            n = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2;
            // After E0 a second byte below A0 would encode less than U+0800, which fits in two
            // bytes. After ED one above 9F would be a surrogate.
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3;
            // After F0 a second byte below 90 would encode less than U+10000; after F4 one above
            // 8F would pass U+10FFFF.
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // The lead byte is counted in end - p, so n + 1 bytes are needed: with n = 2 and two bytes
        // left, 2 <= 2 refuses the cut-off character before p[2] is read.
        if (static_cast<std::size_t>(end - p) <= n) return false;
        if (p[1] < lo || p[1] > hi) return false;
        // Starts at 2 because the narrower range above has already checked p[1].
        for (std::size_t i = 2; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
        }
        p += n + 1;
    }
    return true;
}

// Every text string of a message, map keys included: other players receive them as text.
bool TextIsUtf8(const Json& j) {
    if (j.is_string()) return ValidUtf8(j.get_ref<const std::string&>());
    if (j.is_array()) {
        for (const auto& e : j) {
            if (!TextIsUtf8(e)) return false;
        }
    } else if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!ValidUtf8(it.key()) || !TextIsUtf8(it.value())) return false;
        }
    }
    return true;
}

// A property as join-random compares it, kind and value: the int 1 and the float 1.0 differ, equal
// values give equal keys. False for a value that equals nothing (NaN).
bool MatchKey(const std::string& name, const Json& v, std::string& out) {
    // The leading p keeps properties apart from game versions, which share the intern table under
    // the prefixes o and v.
    out = "p";
    out += name;
    out.push_back('\0');
    if (v.is_number_integer()) {
        out += 'i';
        // A decoded integer may be held as signed or unsigned; both print the same digits, so 5
        // gives i5 either way.
        out += v.is_number_unsigned() ? std::to_string(v.get<std::uint64_t>()) : std::to_string(v.get<std::int64_t>());
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isnan(d)) return false;
        // The bytes of the double are compared, not its value, so both zeros must have the same
        // bits.
        if (d == 0) d = 0;  // -0.0 equals 0.0
        char bits[sizeof d];
        std::memcpy(bits, &d, sizeof d);
        out += 'f';
        out.append(bits, sizeof bits);
    } else if (v.is_string()) {
        out += 's';
        out += v.get_ref<const std::string&>();
    } else if (v.is_array()) {
        out += 'a';
        for (const auto& e : v) {
            if (!e.is_string()) return false;
            const std::string& text = e.get_ref<const std::string&>();
            // The length before each element keeps the borders: ["ab","c"] becomes 2:ab1:c and
            // ["a","bc"] becomes 1:a2:bc.
            out += std::to_string(text.size());
            out.push_back(':');
            out += text;
        }
    } else {
        return false;
    }
    return true;
}

// Packs version, size and pair ids as four bytes each, so two pairs give a key of 16 bytes. The
// pairs must come sorted, or the same set would give different keys. A max of 0 is the key for any
// size.
std::string IndexKey(std::uint32_t version, int max, const std::uint32_t* pairs, std::size_t count) {
    std::string key;
    key.reserve(8 + 4 * count);
    auto put = [&](std::uint32_t v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(version);
    put(static_cast<std::uint32_t>(max));
    for (std::size_t i = 0; i < count; ++i) put(pairs[i]);
    return key;
}

}  // namespace

bool RoomRegistry::PairKey(const std::string& name, const Json& value, std::string& out) {
    return MatchKey(name, value, out);
}

// The body reads settings_ and not the parameter, which has been moved from by then. The ping
// message never changes, so it is encoded once and shared by every connection.
RoomRegistry::RoomRegistry(ServerSettings settings, RoomSink& sink) : settings_(std::move(settings)), sink_(sink) {
    limits_.maxStringBytes = settings_.maxStringBytes;
    limits_.maxNameBytes = settings_.maxNameBytes;
    limits_.maxArrayElements = settings_.maxArrayElements;
    limits_.maxParams = settings_.maxParams;
    limits_.maxProperties = settings_.maxPropertiesPerRoom;
    pingBytes_ = Pack(Json{{"t", msg::kPing}});
    log_ = [](std::string_view line) {
        std::fprintf(stderr, "room-core: %.*s\n", static_cast<int>(line.size()), line.data());
    };
}

// Encodes a message once; every recipient and the buffers of a room then share the same constant
// bytes.
SharedBytes RoomRegistry::Pack(const Json& message) {
    return std::make_shared<const std::string>(ProtocolCodec::Encode(message));
}

void RoomRegistry::Log(const std::string& line) const {
    if (log_) log_(line);
}

// Connections and rooms are read from the maps at the time of asking, so only the running counters
// are kept in stats_.
RoomCoreStats RoomRegistry::Stats() const {
    RoomCoreStats s = stats_;
    s.connections = conns_.size();
    s.rooms = rooms_.size();
    return s;
}

// ---- connection lifecycle ----

bool RoomRegistry::Connect(ConnId id, double now, std::string_view peer) {
    // Each entry point stores its time first, because helpers such as Refuse and JoinRoom read
    // now_ and take no time of their own.
    now_ = now;
    if (conns_.count(id) != 0) {
        Log("conn " + std::to_string(id) + " refused: id already in use");
        return false;
    }
    // Connections that are closing still count towards the cap, as their entry stays until
    // Disconnect.
    if (conns_.size() >= settings_.maxConnections) {
        Log("conn " + std::to_string(id) + " refused: connection cap " + std::to_string(settings_.maxConnections) +
            " reached");
        ++stats_.closedByServer;
        // No entry was made for this id, so a later Disconnect for it finds nothing and returns.
        sink_.Close(id, net::CloseCode::ServerFull, "server full: too many connections");
        return false;
    }
    Connection& c = conns_[id];
    c.openedAt = c.lastReceived = c.lastPingSent = c.windowStart = now;
    c.bucket.Reset(settings_.rateBurst, now);
    c.peer.assign(peer);
    // The new handshake deadline may be earlier than the next planned walk.
    Expect(c);
    return true;
}

void RoomRegistry::Disconnect(ConnId id, double now) {
    now_ = now;
    const auto it = conns_.find(id);
    if (it == conns_.end()) return;
    // The room is left while the entry still exists, since LeaveRoom works on the connection.
    // After a CloseConn the room is already null and this is skipped.
    if (it->second.room != nullptr) LeaveRoom(id, it->second);
    conns_.erase(it);
    // Telling the others of the leave may have pushed one of them over the backlog cap.
    ProcessSlowReaders();
}

double RoomRegistry::DueAt(const Connection& c) const {
    // A hair early, so that rounding can only make a walk come sooner, never skip a due connection.
    constexpr double kEarly = 1e-6;
    // A closing connection has no more deadlines; it only waits for Disconnect.
    switch (c.state) {
        case ConnState::Closing: return kNever;
        case ConnState::AwaitHello: return c.openedAt + settings_.handshakeTimeoutSeconds - kEarly;
        case ConnState::Ready: break;
    }
    // The next ping is due one interval after the later of the last receipt and the last ping.
    // With a ping interval of 5 and an idle timeout of 20, a peer last heard at 100 and pinged at
    // 103 is due at 108, the smaller of 108 and 120.
    const double ping = std::max(c.lastReceived, c.lastPingSent) + settings_.pingIntervalSeconds;
    return std::min(ping, c.lastReceived + settings_.idleTimeoutSeconds) - kEarly;
}

// Only ever moves the walk earlier. A time that has become too early costs one needless walk,
// while one too late would let a timeout pass unseen.
void RoomRegistry::Expect(const Connection& c) { nextWalk_ = std::min(nextWalk_, DueAt(c)); }

void RoomRegistry::Tick(double now) {
    now_ = now;
    // Closes are put off until the walk is over, because closing leaves rooms and sends to other
    // connections.
    std::vector<std::pair<ConnId, net::CloseCode>> toClose;
    // Most ticks find no connection due (every message moves its connection's times on): the walk
    // over every connection runs only once the earliest time any of them may be due has come.
    if (now >= nextWalk_) {
        // Cleared so that the Expect calls below rebuild the minimum from the connections that
        // stay; those about to be closed add nothing.
        nextWalk_ = kNever;
        for (auto& [id, c] : conns_) {
            if (c.state == ConnState::Closing) continue;
            const double silent = now - c.lastReceived;
            if (c.state == ConnState::AwaitHello) {
                // At exactly the timeout the connection is kept, and Expect then sets a time
                // already reached, so the next Tick walks again.
                if (now - c.openedAt > settings_.handshakeTimeoutSeconds)
                    toClose.emplace_back(id, net::CloseCode::HandshakeTimeout);
                else
                    Expect(c);
                continue;
            }
            if (silent > settings_.idleTimeoutSeconds) {
                toClose.emplace_back(id, net::CloseCode::IdleTimeout);
                continue;
            }
            // Both times must be a full interval old: without the second test a silent peer would
            // be pinged at every walk until its idle timeout.
            if (silent >= settings_.pingIntervalSeconds && now - c.lastPingSent >= settings_.pingIntervalSeconds) {
                // Only lastPingSent moves. Were lastReceived touched too, our own pings would keep
                // a dead peer from ever timing out.
                c.lastPingSent = now;
                Deliver(id, pingBytes_);
            }
            Expect(c);
        }
    }
    for (const auto& [id, code] : toClose) {
        // Looked up again by id, as an earlier close in this loop comes between the walk and this
        // one.
        const auto it = conns_.find(id);
        if (it == conns_.end() || it->second.state == ConnState::Closing) continue;
        CloseConn(
            id, it->second, code,
            code == net::CloseCode::IdleTimeout ? "idle timeout: nothing received" : "handshake timeout: no hello");
    }
    // A room made for a join-or-create whose lobby search never came back is not kept for ever.
    std::vector<std::uint64_t> stale;
    // The ids are gathered first, so heldRooms_ is not being walked while DropHeldRoom runs.
    for (const auto& [search, held] : heldRooms_) {
        if (now - held.since > kHeldRoomSeconds) stale.push_back(search);
    }
    for (const std::uint64_t search : stale) DropHeldRoom(search, true);
    if (lobby_ != nullptr) HealAcross();
    // An address whose newest failure has left the window is forgotten.
    for (auto it = failedJoins_.begin(); it != failedJoins_.end();) {
        // The newest failure is at the back, so once it is too old all the others are as well.
        if (it->second.empty() || now - it->second.back() >= settings_.failedJoinWindowSeconds)
            it = failedJoins_.erase(it);
        else
            ++it;
    }
    ProcessSlowReaders();
}

// Leaves the room and asks the sink to close, but keeps the entry in conns_ until the front calls
// Disconnect. References to the connection therefore stay valid for callers, and a second close of
// the same connection does nothing.
void RoomRegistry::CloseConn(ConnId id, Connection& c, net::CloseCode code, std::string_view reason) {
    if (c.state == ConnState::Closing) return;
    // Done before the state changes and before the sink is told, so the remaining players learn of
    // the leave and the index is right when the socket goes.
    if (c.room != nullptr) LeaveRoom(id, c);
    c.state = ConnState::Closing;
    ++stats_.closedByServer;
    Log("conn " + std::to_string(id) + " closed (" + std::to_string(static_cast<int>(code)) +
        "): " + std::string(reason));
    sink_.Close(id, code, reason);
}

// Sends one message and only notes a reader that is over the cap. Closing it here would remove a
// member while DeliverToRoom is looping over the members. The counter raised here also feeds the
// sender's rate charge in Handle.
void RoomRegistry::Deliver(ConnId id, const SharedBytes& bytes) {
    ++stats_.messagesOut;
    const std::size_t backlog = sink_.Send(id, bytes);
    if (backlog > settings_.maxBacklogBytes) slowReaders_.push_back(id);
}

// Pass kNoConnection as except to reach every member, the sender included.
void RoomRegistry::DeliverToRoom(const Room& room, const SharedBytes& bytes, ConnId except) {
    for (const auto& m : room.members) {
        if (m.conn != except) Deliver(m.conn, bytes);
    }
}

// A younger room's lone player is told of an older open room of its request (the room's full
// request: version, size, every lobby pair), so that a burst that still split ends in full rooms.
// It cannot loop: a player is only ever sent toward a strictly older room, its own room is removed
// when it leaves, and each room asks its player once; so every heal leaves one waiting room fewer
// (or, when the older rooms filled meanwhile, the player opens one room in the place of the one it left).
void RoomRegistry::HealRooms() {
    std::vector<std::string> keys;
    // Taking the list leaves healCheck_ empty, so the same keys are not looked at again on the
    // next call.
    keys.swap(healCheck_);
    // A room adds its key at each change, so one key may be there several times.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const auto& key : keys) {
        // The bucket may have gone since the key was noted, and with a single room in it there is
        // no older one to point to.
        const auto bucket = joinable_.find(key);
        if (bucket == joinable_.end() || bucket->second.size() < 2) continue;
        const Room& oldest = *bucket->second.begin()->second;
        for (auto it = std::next(bucket->second.begin()); it != bucket->second.end(); ++it) {
            Room& younger = *it->second;
            // Say the bucket holds rooms 4, 7 and 9, with two players in 7 and one in 9: only the
            // player in 9 is told, and is sent towards room-4.
            if (younger.members.size() != 1 || younger.rejoinAsked) continue;
            younger.rejoinAsked = true;
            Log("room " + younger.name + " waits alone while the older " + oldest.name +
                " is open: its player is asked to rejoin");
            Deliver(younger.members.front().conn, Pack(Json{{"t", msg::kRejoin}, {"room", oldest.name}}));
        }
    }
}

// Every entry point that may send ends here. Healing comes first because its messages can
// themselves find a slow reader.
void RoomRegistry::ProcessSlowReaders() {
    if (!healCheck_.empty()) HealRooms();
    // Repeats until nothing is left, since each close tells the other members of the leave and may
    // push another of them over the cap. It ends because every close takes one connection out of
    // its room for good.
    while (!slowReaders_.empty()) {
        std::vector<ConnId> batch;
        batch.swap(slowReaders_);
        for (const ConnId id : batch) {
            const auto it = conns_.find(id);
            // One connection can be noted several times in a round, once for each message sent
            // over the cap; only the first closes it.
            if (it == conns_.end() || it->second.state == ConnState::Closing) continue;
            CloseConn(id, it->second, net::CloseCode::SlowReader, "slow reader: backlog over the cap");
        }
    }
}

// Counts a refusal, answers it while the sender behaves, and closes the connection once it floods.
// The connection may be closing when this returns, so callers stop handling the message at once.
void RoomRegistry::Refuse(ConnId id, Connection& c, std::string_view type, const char* code, std::string_view text,
                          bool answer) {
    ++stats_.refused;
    // The window is fixed, not sliding: it starts anew with the first refusal after it has run
    // out.
    if (now_ - c.windowStart > settings_.floodWindowSeconds) {
        c.windowStart = now_;
        c.refusedInWindow = 0;
    }
    ++c.refusedInWindow;
    // One log line per window, so a flood cannot fill the log.
    if (c.refusedInWindow == 1) {
        Log("conn " + std::to_string(id) + " refused " + (type.empty() ? std::string("message") : std::string(type)) +
            ": " + std::string(text));
    }
    if (c.refusedInWindow > settings_.floodMaxRefused) {
        CloseConn(id, c, net::CloseCode::RateLimited, "too many refused messages");
        return;
    }
    if (c.refusedInWindow > 20 || !answer) return;  // a flooding client learns nothing more from answers
    // A failed join or create has a reply type of its own, which already tells the client what
    // failed; only the general error names the refused type in re.
    const char* reply = msg::kError;
    if (type == msg::kJoinRandom || type == msg::kJoinTicket) reply = msg::kJoinRandomFailed;
    if (type == msg::kCreate) reply = msg::kCreateFailed;
    Json e{{"t", reply}, {"code", code}, {"msg", std::string(text)}};
    if (reply == msg::kError && !type.empty()) e["re"] = std::string(type);
    Deliver(id, Pack(e));
}

// ---- messages ----

void RoomRegistry::OnMessage(ConnId id, std::string_view bytes, double now) {
    now_ = now;
    // Messages that were still under way when the core asked for the close are dropped here.
    const auto it = conns_.find(id);
    if (it == conns_.end() || it->second.state == ConnState::Closing) return;
    Connection& c = it->second;
    ++stats_.messagesIn;
    // Set before any check, so even a refused message counts as a sign of life.
    c.lastReceived = now;
    try {
        Handle(id, c, bytes);
    } catch (const std::exception& e) {
        // Nothing above throws on bad input; this only guards against running out of memory and the like.
        Log("conn " + std::to_string(id) + " message failed: " + e.what());
        // Handle may have closed the connection before it threw.
        if (c.state != ConnState::Closing) CloseConn(id, c, net::CloseCode::ProtocolError, "internal error");
    }
    // The connection may have gone from awaiting hello to ready, which changes the deadlines it
    // has. For one now closing this changes nothing.
    Expect(c);
    ProcessSlowReaders();
}

void RoomRegistry::Handle(ConnId id, Connection& c, std::string_view bytes) {
    // Neither this refusal nor the next reaches Spend; they count only towards the flood limit in
    // Refuse.
    if (bytes.size() > settings_.maxMessageBytes) {
        Refuse(id, c, {}, err::kTooBig,
               "message of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                   std::to_string(settings_.maxMessageBytes));
        return;
    }
    if (!c.bucket.Ready(settings_.rateBurst, settings_.rateRefillPerSecond, now_)) {
        Refuse(id, c, {}, err::kRateLimited, "too many messages: slow down");
        return;
    }
    // The difference after Dispatch is what this one message made the server send, replies and
    // room deliveries alike.
    const std::uint64_t sentBefore = stats_.messagesOut;
    Dispatch(id, c, bytes);
    // Charged by the work it made: its size and what it made the server send.
    const double work = static_cast<double>(bytes.size()) / 1024.0 * settings_.rateCostPerKiB +
                        static_cast<double>(stats_.messagesOut - sentBefore) * settings_.rateCostPerDelivery;
    // Fractions are dropped after adding up. With a cost of 1 per KiB and 0.25 per delivery, a
    // 512-byte message sent to nine players makes 0.5 + 2.25 = 2.75 of work and costs 1 + 2 = 3.
    c.bucket.Spend(1.0 + std::floor(work), settings_.rateBurst);
}

// Charges a WebSocket ping like the smallest message. A refused one does not move lastReceived, so
// refused pings alone do not hold off the idle timeout.
bool RoomRegistry::OnPingFrame(ConnId id, double now) {
    now_ = now;
    const auto it = conns_.find(id);
    if (it == conns_.end() || it->second.state == ConnState::Closing) return false;
    Connection& c = it->second;
    bool allowed = c.bucket.Ready(settings_.rateBurst, settings_.rateRefillPerSecond, now);
    if (allowed) {
        c.lastReceived = now;  // a ping (or pong) from the peer is a sign of life for the idle limit
        c.bucket.Spend(1.0, settings_.rateBurst);
        Expect(c);
    } else {
        // No answer is sent, as the peer sent a frame and not a protocol message, but the refusal
        // still counts towards the flood limit.
        Refuse(id, c, "ping frame", err::kRateLimited, "too many pings: slow down", false);
    }
    ProcessSlowReaders();
    return allowed;
}

void RoomRegistry::Dispatch(ConnId id, Connection& c, std::string_view bytes) {
    Json m;
    if (!ProtocolCodec::Decode(bytes, m)) {
        Refuse(id, c, {}, err::kMalformed, "not a protocol message (a CBOR map)");
        return;
    }
    // Checked once here for all handlers, which may then relay names and values or turn them into
    // JSON text without testing them again.
    if (!TextIsUtf8(m)) {
        Refuse(id, c, {}, err::kMalformed, "a text string is not valid UTF-8");
        return;
    }
    // Copied out of the message, because handlers move parts of it away.
    const std::string type(ProtocolCodec::TypeOf(m));
    // Ping and pong are accepted in any state, even before hello. A pong needs no work: OnMessage
    // has already noted that the peer is alive.
    if (type == msg::kPing) return OnPing(id, m);
    if (type == msg::kPong) return;
    if (type == msg::kHello) {
        if (c.state != ConnState::AwaitHello) return Refuse(id, c, type, err::kMalformed, "hello sent twice");
        return OnHello(id, c, m);
    }
    // Everything below needs the game version that hello brings, so an earlier request is refused
    // and the connection keeps waiting for its hello.
    if (c.state != ConnState::Ready) {
        if (type.empty()) return Refuse(id, c, type, err::kMalformed, "message without a type");
        return Refuse(id, c, type, err::kNotReady, "hello first");
    }

    if (type == msg::kRpc) {
        OnRpc(id, c, m);
    } else if (type == msg::kStream) {
        OnStream(id, c, m);
    } else if (type == msg::kJoinRandom) {
        OnJoinRandom(id, c, m);
    } else if (type == msg::kCreate) {
        OnCreate(id, c, m);
    } else if (type == msg::kInstantiate) {
        OnInstantiate(id, c, m);
    } else if (type == msg::kSetOpen) {
        OnSetOpen(id, c, m);
    } else if (type == msg::kLeave) {
        OnLeave(id, c);
    } else if (type == msg::kJoinTicket) {
        OnJoinTicket(id, c, m);
    } else if (type.empty()) {
        Refuse(id, c, type, err::kMalformed, "message without a type");
    } else {
        Refuse(id, c, type, err::kUnknownType, "unknown message type");
    }
}

void RoomRegistry::OnPing(ConnId id, Json& m) {
    Json pong{{"t", msg::kPong}};
    const auto it = m.find("c");
    // The number lets the client match the answer to its ping; a value of another kind is left out
    // and the pong still goes.
    if (it != m.end() && it->is_number()) pong["c"] = *it;
    Deliver(id, Pack(pong));
}

void RoomRegistry::OnHello(ConnId id, Connection& c, Json& m) {
    std::int64_t v = 0;
    std::string_view game;
    // A bad hello leaves the state as it is, so the client may send another until the handshake
    // timeout.
    if (!ProtocolCodec::ReadInt(m, "v", v) || !ProtocolCodec::ReadString(m, "game", game)) {
        return Refuse(id, c, msg::kHello, err::kMalformed, "hello needs an int v and a string game");
    }
    if (v != net::kProtocolVersion) {
        // Sent before the close, so the client can show which protocol version the server speaks.
        Deliver(id,
                Pack(Json{{"t", msg::kError},
                          {"code", err::kVersion},
                          {"re", msg::kHello},
                          {"msg", "protocol version " + std::to_string(v) + " is not spoken here; this server speaks " +
                                      std::to_string(net::kProtocolVersion)}}));
        return CloseConn(id, c, net::CloseCode::VersionMismatch, "protocol version mismatch");
    }
    if (game.empty() || game.size() > settings_.maxNameBytes) {
        return Refuse(id, c, msg::kHello, err::kLimit,
                      "game version must be 1 to " + std::to_string(settings_.maxNameBytes) + " bytes");
    }
    // Fixed from here on: it goes into every match key of this connection and into the rooms it
    // makes.
    c.gameVersion.assign(game);
    c.state = ConnState::Ready;
    Deliver(id, Pack(Json{{"t", msg::kWelcome}, {"v", net::kProtocolVersion}, {"region", settings_.region}}));
}

bool RoomRegistry::MayTryJoin(const std::string& peer, double* waitSeconds) {
    // In a cluster the failures of the address on every server count (this server's own when the
    // lobby is away).
    double oldest = 0;
    // The lobby counts across the servers and gives 0 when it knows nothing, in which case the
    // local list below decides. waitSeconds is written only when the answer is false.
    if (lobby_ != nullptr && lobby_->FailedJoinsAcross(peer, now_, settings_.failedJoinWindowSeconds, &oldest) >=
                                 settings_.maxFailedJoinsPerAddress) {
        *waitSeconds = oldest + settings_.failedJoinWindowSeconds - now_;
        return false;
    }
    const auto it = failedJoins_.find(peer);
    if (it == failedJoins_.end()) return true;
    std::deque<double>& times = it->second;
    while (!times.empty() && now_ - times.front() >= settings_.failedJoinWindowSeconds) times.pop_front();
    if (times.empty()) {
        failedJoins_.erase(it);
        return true;
    }
    // Another try is allowed when the oldest kept failure leaves the window. With a window of 60,
    // a cap of 5 and failures at 10, 20, 30, 40 and 50, a try at 55 must wait 10 + 60 - 55 = 15
    // seconds.
    if (times.size() < settings_.maxFailedJoinsPerAddress) return true;
    *waitSeconds = times.front() + settings_.failedJoinWindowSeconds - now_;
    return false;
}

void RoomRegistry::OnJoinRandom(ConnId id, Connection& c, Json& m) {
    // Tested before the search, because a player in a room can have a search running too, the one
    // for an older room.
    if (c.room != nullptr) return Refuse(id, c, msg::kJoinRandom, err::kAlreadyInRoom, "already in a room");
    if (c.search != 0) return Refuse(id, c, msg::kJoinRandom, err::kSearching, "a join-random is still being answered");
    const auto create = m.find("create");
    const bool orCreate = create != m.end();
    // Only joins by code can fail, so only they are limited: a join-or-create always ends in a room.
    const bool limited = !orCreate && settings_.maxFailedJoinsPerAddress > 0 && !c.peer.empty();
    double wait = 0;
    if (limited && !MayTryJoin(c.peer, &wait)) {
        // Rounded up, so that 0.2 seconds is told as 1 and the client does not come back too
        // early.
        const int seconds = static_cast<int>(std::ceil(wait));
        return Refuse(id, c, msg::kJoinRandom, err::kTooManyFailedJoins,
                      "too many joins from your address found no room: try again in " + std::to_string(seconds) +
                          (seconds == 1 ? " second" : " seconds"));
    }
    std::int64_t max = 0;
    // A missing max stays 0, which matches rooms of any size.
    if (m.contains("max") && (!ProtocolCodec::ReadInt(m, "max", max) || max < 0 || max > 255)) {
        return Refuse(id, c, msg::kJoinRandom, err::kMalformed, "max must be an int from 0 (any) to 255");
    }
    // Shared by all requests without props; expected points either here or into the message, so
    // the message must outlive its use.
    static const Json kNoProperties = Json::object();
    const Json* expected = &kNoProperties;
    if (const auto it = m.find("props"); it != m.end()) {
        std::string why;
        if (!ProtocolCodec::CheckProperties(*it, limits_, why))
            return Refuse(id, c, msg::kJoinRandom, err::kLimit, why);
        expected = &*it;
    }
    if (orCreate) {
        if (!create->is_object())
            return Refuse(id, c, msg::kCreate, err::kMalformed, "create must be a map of max, props and lobby");
        RoomPlan plan;
        // A failure has already been answered. The plan moves its props out of the create map, not
        // out of the request's own props that expected points to.
        if (!ReadRoomPlan(id, c, *create, plan)) return;
        bool here = false;
        if (m.contains("here") && !ProtocolCodec::ReadBool(m, "here", here))
            return Refuse(id, c, msg::kJoinRandom, err::kMalformed, "here must be a bool");
        return JoinOrCreate(id, c, max, *expected, std::move(plan), here);
    }
    // When this returns true the request is in the lobby's hands and the answer comes later;
    // otherwise this server's own rooms decide.
    if (lobby_ != nullptr && SearchLobby(id, c, max, *expected)) return;
    MatchLocally(id, c, max, *expected);
}

// Finds the oldest room of this server that fits the request, or null. Rooms made by
// join-or-create and those made by create carry different version keys, so each kind of request
// sees only its own kind of room.
Room* RoomRegistry::FindLocal(const Connection& c, std::int64_t max, const Json& expected, bool orCreate) {
    // One lookup: the rooms indexed under this version, size and set of pairs, oldest first. A value
    // no room lists, or more pairs than a room can list, matches nothing.
    const std::uint32_t version = Lookup((orCreate ? "o" : "v") + c.gameVersion);
    bool possible = version != 0 && expected.size() <= settings_.maxLobbyNames;
    std::vector<std::uint32_t> pairs;
    std::string key;
    for (auto it = expected.begin(); possible && it != expected.end(); ++it) {
        // Looked up and never interned, so requests cannot make the table grow. An id of 0 means
        // that no room here holds this pair.
        const std::uint32_t pair = MatchKey(it.key(), it.value(), key) ? Lookup(key) : 0;
        possible = pair != 0;
        pairs.push_back(pair);
    }
    if (!possible) return nullptr;
    // Rooms are indexed with their pairs in ascending order, so the request must use the same
    // order to build an equal key.
    std::sort(pairs.begin(), pairs.end());
    const auto found = joinable_.find(IndexKey(version, static_cast<int>(max), pairs.data(), pairs.size()));
    if (found == joinable_.end() || found->second.empty()) return nullptr;
    return found->second.begin()->second;
}

void RoomRegistry::CountFailedJoin(const Connection& c) {
    // A join that found no room counts towards its address's limit (codes cannot be walked).
    if (settings_.maxFailedJoinsPerAddress == 0 || c.peer.empty()) return;
    // Counted in both places, so the limit still holds on this server while the lobby is away.
    if (lobby_ != nullptr) lobby_->FailedJoin(c.peer, now_);
    std::deque<double>& times = failedJoins_[c.peer];
    // Added at the back, which keeps the times ascending; MayTryJoin and Tick rely on that.
    times.push_back(now_);
    // Only the newest failures can matter.
    while (times.size() > settings_.maxFailedJoinsPerAddress) times.pop_front();
}

// The one answer that counts as a failed join. Requests refused for their form do not come here
// and do not use up the address's tries.
void RoomRegistry::AnswerNoMatch(ConnId id, Connection& c, const char* text) {
    CountFailedJoin(c);
    Deliver(id, Pack(Json{{"t", msg::kJoinRandomFailed}, {"code", err::kNoMatch}, {"msg", text}}));
}

void RoomRegistry::MatchLocally(ConnId id, Connection& c, std::int64_t max, const Json& expected) {
    if (Room* room = FindLocal(c, max, expected, false)) return JoinRoom(id, c, *room);
    AnswerNoMatch(id, c, "no open room matches");
}

// Join-or-create: a fitting room is joined, or the described one is made, in one step of the
// server's order of messages, so that players arriving together are seated together.
void RoomRegistry::JoinOrCreate(ConnId id, Connection& c, std::int64_t max, const Json& expected, RoomPlan plan,
                                bool here) {
    std::string key;
    // With no lobby, when the client asks for this server, or when no lobby key can be made, this
    // server decides alone and at once.
    if (lobby_ == nullptr || here || !RequestKey(c, max, expected, true, key)) {
        if (Room* room = FindLocal(c, max, expected, true)) return JoinRoom(id, c, *room);
        // MakeRoom has already told the client why when it returns null.
        if (Room* room = MakeRoom(id, std::move(plan), c.gameVersion, true)) JoinRoom(id, c, *room);
        return;
    }
    // In a cluster the room is made first, unlisted, and the lobby lists it only if no server has an
    // older one for the request, in the same step: two servers never open a room for one burst.
    Room* room = MakeRoom(id, std::move(plan), c.gameVersion, true);
    if (room == nullptr) return;
    LobbyRoom created = Listing(*room);
    // The room has no members yet, so the seat of the player it is made for is taken off by hand:
    // a room for 4 is listed with 3 free.
    created.freeSeats = room->maxPlayers - 1;  // the asker's seat
    // While search is not 0, further joins and creates of this connection are refused, so only one
    // answer can be outstanding.
    c.search = nextSearch_++;
    c.pending = Json{{"max", max}, {"props", expected}, {"create", true}};
    // The room is remembered by its number and not by pointer, and with the time, so that Tick can
    // drop it when no answer comes.
    heldRooms_[c.search] = HeldRoom{room->seq, now_};
    if (lobby_->SearchOrList(id, c.search, key, created)) return;
    // The lobby cannot answer: this server alone decides.
    heldRooms_.erase(c.search);
    // Undoes what was set for the search; left in place it would block every later join of this
    // connection.
    c.search = 0;
    c.pending = nullptr;
    // The room just made cannot be found here: it has no member and is not in the index until
    // JoinRoom.
    if (Room* older = FindLocal(c, max, expected, true)) {
        RemoveRoom(*room);
        return JoinRoom(id, c, *older);
    }
    JoinRoom(id, c, *room);
}

// Reads and checks what a new room is to be. On false the client has been answered and the caller
// must stop; props are moved out of the message.
bool RoomRegistry::ReadRoomPlan(ConnId id, Connection& c, Json& m, RoomPlan& out) {
    std::int64_t max = 0;
    if (m.contains("max") && (!ProtocolCodec::ReadInt(m, "max", max) || max < 0 || max > 255)) {
        Refuse(id, c, msg::kCreate, err::kMalformed, "max must be an int from 0 (server limit) to 255");
        return false;
    }
    // A size over the limit is lowered and not refused: asking for 200 where the limit is 8 gives
    // a room for 8.
    if (max == 0 || max > settings_.maxPlayersPerRoom) max = settings_.maxPlayersPerRoom;
    out.max = max;
    std::string why;
    if (auto it = m.find("props"); it != m.end()) {
        if (!ProtocolCodec::CheckProperties(*it, limits_, why)) {
            Refuse(id, c, msg::kCreate, err::kLimit, why);
            return false;
        }
        out.props = std::move(*it);
    }
    if (const auto it = m.find("lobby"); it != m.end()) {
        // This cap also bounds the index, where each further name can double the number of keys of
        // a room.
        if (!it->is_array() || it->size() > settings_.maxLobbyNames) {
            Refuse(id, c, msg::kCreate, err::kLimit,
                   "lobby must be an array of at most " + std::to_string(settings_.maxLobbyNames) + " names");
            return false;
        }
        for (const auto& name : *it) {
            if (!name.is_string() || name.get_ref<const std::string&>().empty() ||
                name.get_ref<const std::string&>().size() > settings_.maxNameBytes) {
                Refuse(id, c, msg::kCreate, err::kLimit,
                       "lobby names must be strings of 1 to " + std::to_string(settings_.maxNameBytes) + " bytes");
                return false;
            }
            out.lobby.push_back(name.get_ref<const std::string&>());
        }
    }
    // Names without a property add nothing. The size is that of the value as JSON text; dump
    // throws on invalid UTF-8, which Dispatch has already refused.
    std::size_t listed = 0;
    for (const auto& name : out.lobby) {
        if (const auto value = out.props.find(name); value != out.props.end())
            listed += name.size() + value->dump().size();
    }
    if (listed > settings_.maxListedBytesPerRoom) {
        Refuse(id, c, msg::kCreate, err::kLimit,
               "the lobby names and their values come to " + std::to_string(listed) + " bytes; at most " +
                   std::to_string(settings_.maxListedBytesPerRoom));
        return false;
    }
    return true;
}

void RoomRegistry::OnCreate(ConnId id, Connection& c, Json& m) {
    if (c.room != nullptr) return Refuse(id, c, msg::kCreate, err::kAlreadyInRoom, "already in a room");
    if (c.search != 0) return Refuse(id, c, msg::kCreate, err::kSearching, "a join-random is still being answered");
    RoomPlan plan;
    if (!ReadRoomPlan(id, c, m, plan)) return;
    if (Room* room = MakeRoom(id, std::move(plan), c.gameVersion, false)) JoinRoom(id, c, *room);
}

// Makes an empty room and returns it outside the index and without members. The caller must then
// seat a player, note it in heldRooms_ or remove it, or it would take up a place for ever. On null
// the client has been told.
Room* RoomRegistry::MakeRoom(ConnId id, RoomPlan plan, const std::string& version, bool joinOrCreate) {
    if (rooms_.size() >= settings_.maxRooms) {
        Log("create refused for conn " + std::to_string(id) + ": room cap " + std::to_string(settings_.maxRooms) +
            " reached");
        Deliver(
            id,
            Pack(Json{{"t", msg::kCreateFailed}, {"code", err::kServerFull}, {"msg", "server full: too many rooms"}}));
        return nullptr;
    }
    const auto maker = conns_.find(id);
    const std::string creator = maker != conns_.end() ? maker->second.peer : std::string();
    // Looking up a new address inserts a zero, but zero is below any cap that gets here, so the
    // increment further down raises it at once and no empty count stays behind.
    if (settings_.maxRoomsPerAddress > 0 && !creator.empty() &&
        roomsByAddress_[creator] >= settings_.maxRoomsPerAddress) {
        Log("create refused for conn " + std::to_string(id) + ": its address has " +
            std::to_string(settings_.maxRoomsPerAddress) + " rooms");
        Deliver(id, Pack(Json{{"t", msg::kCreateFailed},
                              {"code", err::kLimit},
                              {"msg", "too many rooms made from your address: " +
                                          std::to_string(settings_.maxRoomsPerAddress) + " at most"}}));
        return nullptr;
    }
    auto room = std::make_unique<Room>();
    room->creator = creator;
    // Counted even when the cap is off, because RemoveRoom takes one off for every room with a
    // known creator.
    if (!creator.empty()) ++roomsByAddress_[creator];
    // Numbers only go up, so seq gives the age of a room and its name is never used twice: number
    // 12 is room-12.
    room->seq = nextRoomSeq_++;
    room->name = "room-" + std::to_string(room->seq);
    room->gameVersion = version;
    room->maxPlayers = static_cast<int>(plan.max);
    room->properties = std::move(plan.props);
    room->lobbyNames = std::move(plan.lobby);
    room->joinOrCreate = joinOrCreate;
    // Takes a reference that RemoveRoom gives back by building the same text again, so neither the
    // version nor joinOrCreate may change later.
    room->versionId = Intern((joinOrCreate ? "o" : "v") + room->gameVersion);
    std::string key;
    for (const auto& name : room->lobbyNames) {
        const auto value = room->properties.find(name);
        // A name without a property, or with a value that cannot be compared, is shown to players
        // but cannot be matched on.
        if (value == room->properties.end() || !MatchKey(name, *value, key)) continue;
        const std::uint32_t pair = Intern(key);
        if (std::find(room->matchPairs.begin(), room->matchPairs.end(), pair) != room->matchPairs.end()) {
            // Intern has just added a second reference for the same pair; giving it back leaves
            // one per room, which is what RemoveRoom releases.
            Release(key);  // a name listed twice
            continue;
        }
        room->matchPairs.push_back(pair);
    }
    std::sort(room->matchPairs.begin(), room->matchPairs.end());
    // Refers to the Room itself, so it stays valid when the pointer moves into the map on the next
    // line.
    Room& r = *room;
    rooms_.emplace(r.seq, std::move(room));
    return &r;
}

// Seats a player and brings it up to date. It tests neither seats nor openness, so callers pass a
// room from the index or one they have just made.
void RoomRegistry::JoinRoom(ConnId id, Connection& c, Room& room) {
    // Actor numbers are not reused after a leave, which keeps members ascending and a leaver's
    // number from passing to somebody else.
    const std::int32_t actor = room.nextActor++;
    room.members.push_back({actor, id});
    // A master of 0 means there is none yet, so the first to join becomes master.
    if (room.master == 0) room.master = actor;
    c.room = &room;
    c.actor = actor;
    if (room.members.size() == 1) room.aloneSince = now_;
    // Runs once the member is in: the first join puts the room into the index, the one that fills
    // it takes it out.
    UpdateIndex(room);

    Json players = Json::array();
    for (const auto& mb : room.members) players.push_back(mb.actor);
    Json lobby = Json::array();
    for (const auto& n : room.lobbyNames) lobby.push_back(n);
    // Goes out before the objects and calls, which make sense to the client only once it knows its
    // room and actor.
    Deliver(id, Pack(Json{{"t", msg::kJoined},
                          {"room", room.name},
                          {"actor", actor},
                          {"master", room.master},
                          {"max", room.maxPlayers},
                          {"open", room.open},
                          {"props", room.properties},
                          {"lobby", std::move(lobby)},
                          {"players", std::move(players)}}));
    // A joiner sees the room's objects first, then the buffered calls in server order, then live traffic.
    for (const auto& o : room.objects) Deliver(id, o.announce);
    for (const auto& b : room.buffer) Deliver(id, b.bytes);
    if (room.members.size() > 1) DeliverToRoom(room, Pack(Json{{"t", msg::kPlayerJoined}, {"actor", actor}}), id);
}

void RoomRegistry::OnLeave(ConnId id, Connection& c) {
    if (c.room == nullptr) return Refuse(id, c, msg::kLeave, err::kNotInRoom, "not in a room");
    LeaveRoom(id, c);
    // The leaver gets only this reply; it is no longer a member when the others are told.
    Deliver(id, Pack(Json{{"t", msg::kLeft}}));
}

// Takes the connection out of its room, with its objects and buffered calls, and hands on the
// master role. The last player to leave takes the room with it. Used for a leave by request, a
// close and a lost socket alike.
void RoomRegistry::LeaveRoom(ConnId id, Connection& c) {
    Room& room = *c.room;
    // Only a search marked heal belongs to the room.
    if (c.search != 0 && c.pending.is_object() && c.pending.contains("heal")) {
        c.search = 0;  // the search for an older room was this room's: its answer is of no use now
        c.pending = nullptr;
    }
    // Kept aside, since the connection's own fields are cleared before the number is needed.
    const std::int32_t actor = c.actor;
    c.room = nullptr;
    c.actor = 0;
    room.members.erase(
        std::remove_if(room.members.begin(), room.members.end(), [&](const RoomMember& mb) { return mb.conn == id; }),
        room.members.end());
    // A leaver's objects and buffered calls go with it.
    room.objects.erase(
        std::remove_if(room.objects.begin(), room.objects.end(), [&](const RoomObject& o) { return o.owner == actor; }),
        room.objects.end());
    room.buffer.erase(std::remove_if(room.buffer.begin(), room.buffer.end(),
                                     [&](const BufferedCall& b) {
                                         // remove_if asks about each call exactly once, so
                                         // lowering the two totals inside the test counts each
                                         // removed call once.
                                         if (b.sender != actor) return false;
                                         const std::size_t held = b.bytes->size() + kBufferedCallOverhead;
                                         room.bufferedBytes -= held;
                                         bufferedBytes_ -= held;
                                         return true;
                                     }),
                      room.buffer.end());
    // The room is destroyed in there, so nothing may touch it afterwards; no one is left to be
    // told.
    if (room.members.empty()) return RemoveRoom(room);
    if (room.master == actor) room.master = room.members.front().actor;  // join order: the lowest actor
    // A leave that brings the room down to one player starts the time alone afresh.
    if (room.members.size() == 1) room.aloneSince = now_;
    // Told after the handover, so the referee gets the new master.
    if (referee_ != nullptr) referee_->PlayerLeft(room.seq, actor, room.master);
    // The freed seat may bring a full room back into the index.
    UpdateIndex(room);
    DeliverToRoom(room, Pack(Json{{"t", msg::kPlayerLeft}, {"actor", actor}, {"master", room.master}}), kNoConnection);
}

// Takes a room out of the index, the totals, the intern table and the count of its address, then
// destroys it. References to the room are dead when this returns.
void RoomRegistry::RemoveRoom(Room& room) {
    if (referee_ != nullptr) referee_->RoomClosed(room.seq);
    // Makes the room unjoinable, so UpdateIndex takes it out. The index holds plain pointers,
    // which would dangle if the room were erased first.
    room.open = false;
    UpdateIndex(room);
    bufferedBytes_ -= room.bufferedBytes;
    // The interned keys this room holds: its version and pairs (rebuilt, as they are not kept as text).
    Release((room.joinOrCreate ? "o" : "v") + room.gameVersion);
    std::string key;
    std::vector<std::uint32_t> released;
    for (const auto& name : room.lobbyNames) {
        const auto value = room.properties.find(name);
        if (value == room.properties.end() || !MatchKey(name, *value, key)) continue;
        const std::uint32_t pair = Lookup(key);
        // Mirrors MakeRoom, which kept one reference for a name listed twice: a second release
        // could drop a pair that another room still uses.
        if (pair == 0 || std::find(released.begin(), released.end(), pair) != released.end()) continue;
        released.push_back(pair);
        Release(key);
    }
    // A room without a known creator was never counted and is not found here. The count goes down
    // inside the test, and an address with no rooms left is forgotten.
    if (const auto made = roomsByAddress_.find(room.creator); made != roomsByAddress_.end() && --made->second == 0) {
        roomsByAddress_.erase(made);
    }
    rooms_.erase(room.seq);
}

// Gives equal texts the same small number and counts one reference per call, to be matched by one
// Release.
std::uint32_t RoomRegistry::Intern(const std::string& key) {
    auto [it, added] = interned_.try_emplace(key, Interned{nextInternId_, 0});
    if (added) ++nextInternId_;
    ++it->second.refs;
    return it->second.id;
}

void RoomRegistry::Release(const std::string& key) {
    const auto it = interned_.find(key);
    // When the text comes back later it gets a new number. No index key still holds the old one,
    // because a room leaves the index before it releases its keys.
    if (it != interned_.end() && --it->second.refs == 0) interned_.erase(it);
}

std::uint32_t RoomRegistry::Lookup(const std::string& key) const {
    const auto it = interned_.find(key);
    // 0 stands for a text that no room holds.
    return it == interned_.end() ? 0 : it->second.id;
}

// A room answers every join-random whose pairs are a subset of its own, asking its size or any size.
void RoomRegistry::IndexKeys(const Room& room, std::vector<std::string>& keys) const {
    const std::size_t n = room.matchPairs.size();
    std::vector<std::uint32_t> subset;
    // Each bit of mask picks one pair. Pairs 5 and 9 give the sets {}, {5}, {9} and {5, 9}, each
    // once for the room's size and once for any size: 8 keys. Picking from low to high keeps each
    // set sorted, as FindLocal needs it.
    for (std::size_t mask = 0; mask < (std::size_t{1} << n); ++mask) {
        subset.clear();
        for (std::size_t i = 0; i < n; ++i) {
            if ((mask >> i) & 1) subset.push_back(room.matchPairs[i]);
        }
        keys.push_back(IndexKey(room.versionId, room.maxPlayers, subset.data(), subset.size()));
        keys.push_back(IndexKey(room.versionId, 0, subset.data(), subset.size()));
    }
}

// Brings the index and the lobby listing in line with the room. To be called after every change of
// members or openness; calling it with nothing changed does no harm to the index.
void RoomRegistry::UpdateIndex(Room& room) {
    if (lobby_ != nullptr) ListInLobby(room);
    // A room without members is kept out, which hides one that still waits for the lobby's answer.
    const bool want = room.Joinable() && !room.members.empty();
    // Comes before the early return, since a leave that makes a player lone need not change
    // whether the room is indexed. The key is the one of the full set of pairs and the exact size.
    if (want && room.joinOrCreate) {
        healCheck_.push_back(IndexKey(room.versionId, room.maxPlayers, room.matchPairs.data(), room.matchPairs.size()));
    }
    if (want == room.indexed) return;
    std::vector<std::string> keys;
    IndexKeys(room, keys);
    for (const auto& key : keys) {
        if (want) {
            joinable_[key].emplace(room.seq, &room);
        } else {
            const auto it = joinable_.find(key);
            if (it == joinable_.end()) continue;
            it->second.erase(room.seq);
            // Empty buckets go, or the map would keep a key for every set of values ever listed.
            if (it->second.empty()) joinable_.erase(it);
        }
    }
    room.indexed = want;
}

void RoomRegistry::OnSetOpen(ConnId id, Connection& c, Json& m) {
    if (c.room == nullptr) return Refuse(id, c, msg::kSetOpen, err::kNotInRoom, "not in a room");
    bool open = false;
    if (!ProtocolCodec::ReadBool(m, "open", open))
        return Refuse(id, c, msg::kSetOpen, err::kMalformed, "open must be a bool");
    Room& room = *c.room;
    // Nothing changed, so there is neither an answer nor a message to the room.
    if (room.open == open) return;
    room.open = open;
    UpdateIndex(room);
    // Sent to the one who asked as well; it serves as the confirmation.
    DeliverToRoom(room, Pack(Json{{"t", msg::kRoomUpdated}, {"open", open}}), kNoConnection);
}

std::int32_t RoomRegistry::ViewOwner(const Room& room, std::int64_t view) const {
    // Scene views belong to whoever is master now, so they change owner with the master and need
    // no entry in objects.
    if (view >= 1 && view <= net::kSceneViewMax) return room.master;
    for (const auto& o : room.objects) {
        if (o.view == view) return o.owner;
    }
    // No actor has the number 0, so it can stand for no such view.
    return 0;
}

bool RoomRegistry::ViewExists(const Room& room, std::int64_t view) const { return ViewOwner(room, view) != 0; }

void RoomRegistry::OnInstantiate(ConnId id, Connection& c, Json& m) {
    if (c.room == nullptr) return Refuse(id, c, msg::kInstantiate, err::kNotInRoom, "not in a room");
    Room& room = *c.room;
    std::int64_t view = 0;
    std::string_view tpl;
    if (!ProtocolCodec::ReadInt(m, "view", view) || !ProtocolCodec::ReadString(m, "tpl", tpl)) {
        return Refuse(id, c, msg::kInstantiate, err::kMalformed, "instantiate needs an int view and a string tpl");
    }
    if (tpl.empty() || tpl.size() > settings_.maxNameBytes) {
        return Refuse(id, c, msg::kInstantiate, err::kLimit,
                      "template name must be 1 to " + std::to_string(settings_.maxNameBytes) + " bytes");
    }
    // A player may only create views in its own range, so two players never collide and nobody forges another's.
    if (view / net::kViewsPerActor != c.actor || view % net::kViewsPerActor == 0) {
        // If kViewsPerActor were 1000, actor 3 could use 3001 to 3999: 3000 has remainder 0, and
        // 4001 divides to 4.
        return Refuse(id, c, msg::kInstantiate, err::kBadView, "view id outside the sender's range");
    }
    // One pass both looks for the id among all objects and counts those of the sender.
    std::size_t owned = 0;
    for (const auto& o : room.objects) {
        if (o.view == view) return Refuse(id, c, msg::kInstantiate, err::kBadView, "view id already in use");
        if (o.owner == c.actor) ++owned;
    }
    if (owned >= settings_.maxObjectsPerActor) {
        return Refuse(id, c, msg::kInstantiate, err::kLimit,
                      "more than " + std::to_string(settings_.maxObjectsPerActor) + " objects per player");
    }
    // The view fits 32 bits, as it lies in the range of an actor. The encoded announcement is
    // kept, so later joiners get the very bytes sent now.
    RoomObject obj{static_cast<std::int32_t>(view), c.actor,
                   Pack(Json{{"t", msg::kInstantiate}, {"view", view}, {"tpl", std::string(tpl)}, {"owner", c.actor}})};
    room.objects.push_back(obj);
    // The sender is left out: it is the one that made the object.
    DeliverToRoom(room, obj.announce, id);
}

void RoomRegistry::OnRpc(ConnId id, Connection& c, Json& m) {
    if (c.room == nullptr) return Refuse(id, c, msg::kRpc, err::kNotInRoom, "not in a room");
    Room& room = *c.room;
    std::int64_t view = 0, target = 0;
    std::string_view name;
    if (!ProtocolCodec::ReadInt(m, "view", view) || !ProtocolCodec::ReadString(m, "name", name) ||
        !ProtocolCodec::ReadInt(m, "target", target)) {
        return Refuse(id, c, msg::kRpc, err::kMalformed, "rpc needs an int view, a string name and an int target");
    }
    // Keeps the cast to RpcTarget further down within the known values.
    if (target < 0 || target >= net::kRpcTargetCount)
        return Refuse(id, c, msg::kRpc, err::kMalformed, "unknown target");
    if (name.empty() || name.size() > settings_.maxNameBytes) {
        return Refuse(id, c, msg::kRpc, err::kLimit,
                      "call name must be 1 to " + std::to_string(settings_.maxNameBytes) + " bytes");
    }
    if (!ViewExists(room, view)) return Refuse(id, c, msg::kRpc, err::kNoSuchView, "no such view in this room");
    // A call without args is passed on with an empty array, so receivers and the referee find an
    // array in every case.
    Json args = Json::array();
    if (auto it = m.find("args"); it != m.end()) {
        if (!it->is_array()) return Refuse(id, c, msg::kRpc, err::kMalformed, "args must be an array");
        std::string why;
        if (!ProtocolCodec::CheckValues(*it, limits_, why)) return Refuse(id, c, msg::kRpc, err::kLimit, why);
        args = std::move(*it);
    }
    // Asked before the call is buffered or sent, so a refused one leaves no trace in the room.
    // Refereed has answered the sender by then.
    if (referee_ != nullptr && !Refereed(id, c, room, view, name, target, args)) return;
    const auto t = static_cast<net::RpcTarget>(target);
    const bool buffered = t == net::RpcTarget::AllBuffered || t == net::RpcTarget::AllViaServerBuffered;
    // The server stamps the sender: whatever the client wrote, "from" is the actor of this connection.
    SharedBytes out = Pack(Json{
        {"t", msg::kRpc}, {"view", view}, {"name", std::string(name)}, {"args", std::move(args)}, {"from", c.actor}});
    if (buffered) {
        // Each call is charged a fixed overhead besides its bytes, or a great many tiny calls
        // would cost far more memory than the totals show.
        const std::size_t held = out->size() + kBufferedCallOverhead;
        // Tested before anything is delivered: a call that cannot be kept is refused outright, so
        // that present players do not see one that later joiners would miss.
        if (room.buffer.size() >= settings_.maxBufferedCallsPerRoom ||
            room.bufferedBytes + held > settings_.maxBufferedBytesPerRoom) {
            return Refuse(id, c, msg::kRpc, err::kLimit, "the room's buffer of calls is full");
        }
        // The same charge against the total of all rooms, which can run out while this room is
        // still far below its own limits.
        if (bufferedBytes_ + held > settings_.maxBufferedBytes) {
            if (lastBudgetLog_ == 0 || now_ - lastBudgetLog_ >= 10) {  // once in a while, not per call
                lastBudgetLog_ = now_;
                Log("buffered call refused for conn " + std::to_string(id) + ": the server's budget of " +
                    std::to_string(settings_.maxBufferedBytes) + " bytes for buffered calls is used up");
            }
            return Refuse(id, c, msg::kRpc, err::kServerFull,
                          "the server holds as many buffered calls as it can; try again later");
        }
        room.buffer.push_back({c.actor, out});
        // Both totals grow by the same amount that LeaveRoom later works out again from the stored
        // bytes; the two sums must stay equal.
        room.bufferedBytes += held;
        bufferedBytes_ += held;
    }
    switch (t) {
        case net::RpcTarget::All:
        // The sender is skipped for All and AllBuffered.
        case net::RpcTarget::AllBuffered: DeliverToRoom(room, out, id); break;
        case net::RpcTarget::AllViaServer:
        // Here the sender gets its own call back too, in the same order in which the server sends
        // calls to everyone else.
        case net::RpcTarget::AllViaServerBuffered: DeliverToRoom(room, out, kNoConnection); break;
        case net::RpcTarget::MasterClient:
            // When the master itself is the sender, the call comes back to it.
            for (const auto& mb : room.members) {
                if (mb.actor == room.master) Deliver(mb.conn, out);
            }
            break;
    }
}

bool RoomRegistry::Refereed(ConnId id, Connection& c, Room& room, std::int64_t view, std::string_view name,
                            std::int64_t target, const Json& args) {
    // The call only borrows the name, version and args, so the referee must not keep it after
    // Judge returns.
    RefereeCall call;
    call.room = room.seq;
    call.roomSize = room.maxPlayers;
    call.gameVersion = room.gameVersion;
    call.sender = c.actor;
    call.master = room.master;
    call.view = view;
    call.name = name;
    call.target = static_cast<int>(target);
    call.args = &args;
    const std::string why = referee_->Judge(call);
    if (why.empty()) return true;
    ++stats_.refereeRefused;
    // At most one line a second. Of five refusals within a second the first is logged and four are
    // counted, and the next line after that second names the 4. A negative time means nothing was
    // logged yet.
    if (lastRefereeLog_ < 0 || now_ - lastRefereeLog_ >= 1) {
        lastRefereeLog_ = now_;
        // (the front names the address after "conn N", as on every line of the core)
        Log("referee refused \"" + std::string(name) + "\" from conn " + std::to_string(id) + " (actor " +
            std::to_string(c.actor) + "): " + why +
            (refereeUnlogged_ > 0 ? " (and " + std::to_string(refereeUnlogged_) + " refusals since the last line)"
                                  : std::string()));
        refereeUnlogged_ = 0;
    } else {
        ++refereeUnlogged_;
    }
    // Also counts towards the flood limit, so a client that keeps sending illegal calls is closed
    // in the end.
    Refuse(id, c, msg::kRpc, RoomReferee::kRefusedCode, why);
    return false;
}

void RoomRegistry::OnStream(ConnId id, Connection& c, Json& m) {
    if (c.room == nullptr) return Refuse(id, c, msg::kStream, err::kNotInRoom, "not in a room");
    Room& room = *c.room;
    const auto it = m.find("items");
    if (it == m.end() || !it->is_array() || it->empty()) {
        return Refuse(id, c, msg::kStream, err::kMalformed, "stream needs a non-empty items array");
    }
    if (it->size() > settings_.maxStreamRecords) {
        return Refuse(id, c, msg::kStream, err::kLimit,
                      "more than " + std::to_string(settings_.maxStreamRecords) + " records in one stream message");
    }
    std::string why;
    // All records are checked before any is sent: one bad record refuses the whole message and the
    // others see none of it.
    for (const auto& item : *it) {
        if (!item.is_array() || item.size() != 2 || !item[0].is_number_integer()) {
            return Refuse(id, c, msg::kStream, err::kMalformed, "a stream record is [view, values]");
        }
        std::int64_t view = 0;
        if (item[0].is_number_unsigned()) {
            // Tested while still unsigned, since a value over the range of int64 would turn
            // negative in the cast.
            if (item[0].get<std::uint64_t>() > 0x7fffffffu)
                return Refuse(id, c, msg::kStream, err::kNoSuchView, "no such view");
            view = static_cast<std::int64_t>(item[0].get<std::uint64_t>());
        } else {
            view = item[0].get<std::int64_t>();
        }
        const std::int32_t owner = ViewOwner(room, view);
        // Comes before the owner test, so that an unknown view is not reported as somebody else's.
        if (owner == 0) return Refuse(id, c, msg::kStream, err::kNoSuchView, "no such view in this room");
        if (owner != c.actor) return Refuse(id, c, msg::kStream, err::kNotOwner, "only a view's owner streams it");
        if (!ProtocolCodec::CheckValues(item[1], limits_, why)) return Refuse(id, c, msg::kStream, err::kLimit, why);
    }
    // Relayed and not stored: a later joiner gets no past stream. The server adds the sender's
    // actor itself.
    DeliverToRoom(room, Pack(Json{{"t", msg::kStream}, {"from", c.actor}, {"items", std::move(*it)}}), id);
}

}  // namespace vex::server
