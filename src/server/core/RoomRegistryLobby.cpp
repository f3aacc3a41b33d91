// The room core's side of a shared lobby: what it lists there, and join-random across the servers.
#include <algorithm>
#include <charconv>

#include "server/core/RoomRegistry.h"

namespace vex::server {

using net::ProtocolCodec;
namespace msg = net::msg;
namespace err = net::err;

namespace {
// Turns rooms and join-random requests into comparable text keys, reports joinable rooms to a
// shared lobby, and carries a client through a lobby search or a ticket check. SearchLobby and
// OnJoinTicket put a fresh number in the connection's search field before calling the lobby.
// SearchDone and TicketChecked act only while that number still matches, so a late answer for a
// closed or changed connection is dropped. The room is looked up and tested again at that point,
// because it may have filled or gone while the answer was on its way.
constexpr char kSeparator = '\x1e';
constexpr std::size_t kTicketChars = 32;

bool IsTicket(std::string_view text) {
    return text.size() == kTicketChars && std::all_of(text.begin(), text.end(), [](char ch) {
               return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f');
           });
}
}  // namespace

// A join-random request as text, the same on every server: version, size (0: any) and the sorted
// (name, value) pairs it asks for. Join-or-creates ("o") and plain join-randoms ("v") meet apart.
std::string RoomRegistry::LobbyKey(const std::string& version, std::int64_t max, std::vector<std::string> pairs,
                                   bool orCreate) {
    std::sort(pairs.begin(), pairs.end());
    std::string key = (orCreate ? "o" : "v") + version + kSeparator + "m" + std::to_string(max);
    for (const auto& pair : pairs) {
        key.push_back(kSeparator);
        key += pair;
    }
    return key;
}

// The (name, value) pairs a room lists, each once, in its lobby names' order.
std::vector<std::string> RoomRegistry::ListedPairs(const Room& room) const {
    std::vector<std::string> pairs;
    std::string key;
    for (const auto& name : room.lobbyNames) {
        const auto value = room.properties.find(name);
        if (value == room.properties.end() || !PairKey(name, *value, key)) continue;
        if (std::find(pairs.begin(), pairs.end(), key) == pairs.end()) pairs.push_back(key);
    }
    return pairs;
}

// Every request the room answers: each subset of its listed pairs, at its size and at any size.
std::vector<std::string> RoomRegistry::LobbyKeys(const Room& room) const {
    std::vector<std::string> pairs = ListedPairs(room);
    std::vector<std::string> keys;
    std::vector<std::string> subset;
    for (std::size_t mask = 0; mask < (std::size_t{1} << pairs.size()); ++mask) {
        subset.clear();
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if ((mask >> i) & 1) subset.push_back(pairs[i]);
        }
        keys.push_back(LobbyKey(room.gameVersion, room.maxPlayers, subset, room.joinOrCreate));
        keys.push_back(LobbyKey(room.gameVersion, 0, subset, room.joinOrCreate));
    }
    return keys;
}

LobbyRoom RoomRegistry::Listing(const Room& room) const {
    LobbyRoom listing;
    listing.name = room.name;
    listing.gameVersion = room.gameVersion;
    listing.maxPlayers = room.maxPlayers;
    listing.freeSeats = room.maxPlayers - static_cast<int>(room.members.size());
    listing.open = room.open;
    for (const auto& name : room.lobbyNames) {
        const auto value = room.properties.find(name);
        if (value != room.properties.end()) listing.listed[name] = *value;
    }
    // Made anew for each listing rather than kept: 2^(n+1) texts of the listed values per room.
    listing.keys = LobbyKeys(room);
    return listing;
}

void RoomRegistry::ListInLobby(Room& room) {
    if (room.Joinable() && !room.members.empty()) {
        room.inLobby = true;
        lobby_->RoomListed(Listing(room));
    } else if (room.inLobby) {
        room.inLobby = false;
        lobby_->RoomUnlisted(room.name);
    }
}

// Accepts only the prefix followed by decimal digits to the end: room-17 looks up 17, while room-,
// room-17x and a number too large for 64 bits give null.
Room* RoomRegistry::RoomNamed(const std::string& name) {
    constexpr std::string_view kPrefix = "room-";
    if (name.compare(0, kPrefix.size(), kPrefix) != 0) return nullptr;
    std::uint64_t seq = 0;
    const char* first = name.data() + kPrefix.size();
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, seq);
    if (ec != std::errc() || end != last) return nullptr;
    const auto it = rooms_.find(seq);
    return it == rooms_.end() ? nullptr : it->second.get();
}

bool RoomRegistry::Seats(const Room& room, const Connection& c) const {
    return room.Joinable() && !room.members.empty() && room.gameVersion == c.gameVersion;
}

bool RoomRegistry::RequestKey(const Connection& c, std::int64_t max, const Json& expected, bool orCreate,
                              std::string& out) const {
    std::vector<std::string> pairs;
    std::string key;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (!PairKey(it.key(), it.value(), key)) return false;  // matches nothing anywhere
        pairs.push_back(key);
    }
    if (pairs.size() > settings_.maxLobbyNames) return false;
    out = LobbyKey(c.gameVersion, max, std::move(pairs), orCreate);
    return true;
}

bool RoomRegistry::SearchLobby(ConnId id, Connection& c, std::int64_t max, const Json& expected) {
    std::string key;
    if (!RequestKey(c, max, expected, false, key)) return false;
    c.search = nextSearch_++;
    c.pending = Json{{"max", max}, {"props", expected}};
    if (lobby_->Search(id, c.search, key)) return true;
    c.search = 0;
    c.pending = nullptr;
    return false;
}

// The room made for a join-or-create whose asker is gone (or whose lobby never answered).
void RoomRegistry::DropHeldRoom(std::uint64_t search, bool wasListed) {
    const auto held = heldRooms_.find(search);
    if (held == heldRooms_.end()) return;
    const auto it = rooms_.find(held->second.room);
    heldRooms_.erase(held);
    if (it == rooms_.end() || !it->second->members.empty()) return;
    it->second->inLobby = wasListed;  // so that its removal takes it out of the lobby too
    RemoveRoom(*it->second);
}

// The request a room made by join-or-create answers whole: its size and every lobby pair it lists.
std::string RoomRegistry::FullLobbyKey(const Room& room) const {
    return LobbyKey(room.gameVersion, room.maxPlayers, ListedPairs(room), true);
}

// A room that has waited alone a while asks the lobby once for a room of its request listed before it
// on any server. Only older rooms count (the lobby's listing order), and a room that was answered is
// not asked for again, so no player is sent back and forth.
void RoomRegistry::HealAcross() {
    constexpr double kPeriodSeconds = 2;    // how often the waiting rooms are looked at
    constexpr double kAloneSeconds = 2;     // a room alone for less is still filling by itself
    constexpr std::size_t kPerPeriod = 64;  // lobby searches this server spends per period at most
    if (now_ - lastHealAcross_ < kPeriodSeconds) return;
    lastHealAcross_ = now_;
    std::size_t asked = 0;
    for (auto& [seq, owned] : rooms_) {
        Room& room = *owned;
        if (asked >= kPerPeriod) break;
        if (!room.joinOrCreate || room.rejoinAsked || !room.inLobby || !room.Joinable() || room.members.size() != 1 ||
            now_ - room.aloneSince < kAloneSeconds)
            continue;
        const ConnId id = room.members.front().conn;
        const auto it = conns_.find(id);
        if (it == conns_.end() || it->second.search != 0 || it->second.state != ConnState::Ready) continue;
        Connection& c = it->second;
        c.search = nextSearch_++;
        c.pending = Json{{"heal", true}};
        ++asked;
        if (lobby_->SearchOlder(id, c.search, FullLobbyKey(room), room.name)) continue;
        c.search = 0;
        c.pending = nullptr;
        return;  // the lobby cannot answer now: next period
    }
}

// The lobby's answer for a room waiting alone: its player is told to rejoin toward the older room.
void RoomRegistry::HealDone(ConnId id, Connection& c, const LobbyAnswer& answer) {
    Room* room = c.room;
    if (room == nullptr || room->members.size() != 1 || !room->Joinable() || room->rejoinAsked) return;
    if (answer.kind == LobbyAnswer::Kind::Move) {
        room->rejoinAsked = true;
        Log("room " + room->name +
            " waits alone while an older room of its request is open on another server: its "
            "player is asked to rejoin there");
        Deliver(id, Pack(Json{{"t", msg::kRejoin}, {"room", ""}, {"url", answer.url}, {"ticket", answer.ticket}}));
    } else if (Room* older = answer.kind == LobbyAnswer::Kind::Local ? RoomNamed(answer.room) : nullptr;
               older != nullptr && older != room && older->seq < room->seq && Seats(*older, c)) {
        room->rejoinAsked = true;
        Deliver(id, Pack(Json{{"t", msg::kRejoin}, {"room", older->name}}));
    }
}

void RoomRegistry::SearchDone(ConnId id, std::uint64_t search, const LobbyAnswer& answer, double now) {
    now_ = now;
    Room* held = nullptr;
    if (const auto h = heldRooms_.find(search); h != heldRooms_.end()) {
        const auto r = rooms_.find(h->second.room);
        held = r == rooms_.end() ? nullptr : r->second.get();
    }
    const bool listedHeld = held != nullptr && answer.kind == LobbyAnswer::Kind::Local && answer.room == held->name;
    const auto it = conns_.find(id);
    if (it == conns_.end() || it->second.state == ConnState::Closing || it->second.search != search) {
        DropHeldRoom(search, listedHeld);
        ProcessSlowReaders();
        return;
    }
    Connection& c = it->second;
    c.search = 0;
    const Json pending = std::move(c.pending);
    c.pending = nullptr;
    if (pending.is_object() && pending.contains("heal")) {
        HealDone(id, c, answer);
        ProcessSlowReaders();
        return;
    }
    if (held != nullptr) {
        heldRooms_.erase(search);
        Room* other = answer.kind == LobbyAnswer::Kind::Local && !listedHeld ? RoomNamed(answer.room) : nullptr;
        if (answer.kind == LobbyAnswer::Kind::Move) {
            RemoveRoom(*held);
            Deliver(id, Pack(Json{{"t", msg::kMove}, {"url", answer.url}, {"ticket", answer.ticket}}));
        } else if (other != nullptr && other != held && Seats(*other, c)) {
            RemoveRoom(*held);
            JoinRoom(id, c, *other);
        } else if (Room* older = (answer.kind == LobbyAnswer::Kind::Nothing && !answer.searched) ||
                                         (answer.kind == LobbyAnswer::Kind::Local && !listedHeld)
                                     ? FindLocal(c, pending.value("max", std::int64_t{0}),
                                                 pending.value("props", Json::object()), true)
                                     : nullptr) {
            // The lobby could not look, or offered a room of ours that filled since (its count of free
            // seats trails ours): an open room of this server is taken, as without a lobby.
            RemoveRoom(*held);
            JoinRoom(id, c, *older);
        } else {
            // The lobby listed the new room, or had nothing this server can still seat: the new room it is.
            held->inLobby = listedHeld;
            JoinRoom(id, c, *held);
        }
        ProcessSlowReaders();
        return;
    }
    if (answer.kind == LobbyAnswer::Kind::Move) {
        Deliver(id, Pack(Json{{"t", msg::kMove}, {"url", answer.url}, {"ticket", answer.ticket}}));
    } else if (Room* room = answer.kind == LobbyAnswer::Kind::Local ? RoomNamed(answer.room) : nullptr;
               room != nullptr && !room->joinOrCreate && Seats(*room, c)) {
        JoinRoom(id, c, *room);
    } else if (answer.kind == LobbyAnswer::Kind::Local || !answer.searched) {
        // The lobby could not look, or offered a room of ours that filled since: this server's own
        // rooms decide.
        MatchLocally(id, c, pending.value("max", std::int64_t{0}), pending.value("props", Json::object()));
    } else {
        // The lobby counts the seats held for movers, which this server does not know: a room it
        // did not offer may have its free seats held, so nothing here is taken in its place.
        AnswerNoMatch(id, c, "no open room matches");
    }
    ProcessSlowReaders();
}

void RoomRegistry::OnJoinTicket(ConnId id, Connection& c, Json& m) {
    if (c.room != nullptr) return Refuse(id, c, msg::kJoinTicket, err::kAlreadyInRoom, "already in a room");
    // A connection has a single search field, shared by searches and ticket checks, so the two
    // cannot overlap.
    if (c.search != 0) return Refuse(id, c, msg::kJoinTicket, err::kSearching, "a join-random is still being answered");
    std::string_view ticket;
    if (!ProtocolCodec::ReadString(m, "ticket", ticket) || !IsTicket(ticket)) {
        return Refuse(id, c, msg::kJoinTicket, err::kBadTicket, "a ticket is 32 lowercase hex digits");
    }
    if (lobby_ == nullptr) {
        return Refuse(id, c, msg::kJoinTicket, err::kBadTicket,
                      "this server is not part of a cluster: no ticket is valid here");
    }
    c.search = nextSearch_++;
    // When the lobby accepts the check, the reply to the client is left to TicketChecked.
    if (lobby_->CheckTicket(id, c.search, std::string(ticket))) return;
    c.search = 0;
    Deliver(id, Pack(Json{{"t", msg::kJoinRandomFailed},
                          {"code", err::kNoMatch},
                          {"msg", "the lobby is unreachable, so the ticket cannot be checked"}}));
}

void RoomRegistry::TicketChecked(ConnId id, std::uint64_t search, const std::string& roomName, double now) {
    now_ = now;
    const auto it = conns_.find(id);
    if (it == conns_.end() || it->second.state == ConnState::Closing || it->second.search != search) return;
    Connection& c = it->second;
    c.search = 0;
    // An empty name is the lobby's way of saying the ticket is not valid. A named room that cannot
    // seat the client is a failed join instead, with no fallback to other rooms.
    if (roomName.empty()) {
        Refuse(id, c, msg::kJoinTicket, err::kBadTicket, "ticket unknown, already used, expired or for another server");
    } else if (Room* room = RoomNamed(roomName); room != nullptr && Seats(*room, c)) {
        JoinRoom(id, c, *room);
    } else {
        Deliver(id, Pack(Json{{"t", msg::kJoinRandomFailed},
                              {"code", err::kNoMatch},
                              {"msg", "the room filled or closed before the move"}}));
    }
    ProcessSlowReaders();
}

}  // namespace vex::server
