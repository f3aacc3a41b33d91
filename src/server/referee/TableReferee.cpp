/*
 * Follows each room's match on a copy of the table and answers a call with an empty string to let
 * it pass, or with the reason it is refused. Judge sorts calls by name and view: seat
 * announcements fill the claims, a deal builds the state, and decisions are checked against both.
 * A decision needs a deal first, and the first one taken makes that deal final. Accepted decisions
 * go through Take, which advances the state that the next call is judged by. Players leaving and
 * rooms closing undo or drop what was recorded.
 */
#include "server/referee/TableReferee.h"

#include <algorithm>
#include <limits>

#include "rules/Rules.h"

namespace vex::server {

namespace {

// The match protocol's names (docs/protocol.md, "The game on the room service").
constexpr std::int64_t kTableView = 1;
// A view id holds its owner in the thousands: view 2001 belongs to actor 2001 / 1000 = 2.
constexpr std::int64_t kViewsPerActor = 1000;
constexpr std::string_view kPlayACard = "PlayACard";
constexpr std::string_view kCallMasterPlay = "CallMasterClient_PlayACard";
constexpr std::string_view kDraw = "ExecuteDrawCard";
constexpr std::string_view kKeep = "CallMasterClient_NextTurn";
constexpr std::string_view kNextTurn = "NextTurn";
constexpr std::string_view kChooseColor = "ChooseColor";
constexpr std::string_view kDeal = "SyncDataBeforePlayGameForMasterClient";
constexpr std::string_view kSetup = "Setup";

// Reads the number as 64 bits and checks the range before narrowing, so 4294967297 is refused
// instead of turning into 1. On failure out keeps its value.
bool IntAt(const nlohmann::json& args, std::size_t i, int& out) {
    if (i >= args.size() || !args[i].is_number_integer()) return false;
    const auto v = args[i].get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

// Wants exactly n values, so n = 0 accepts only an empty array. The array test comes first because
// IntAt indexes by position. On failure out may be partly filled.
bool Ints(const nlohmann::json& args, std::size_t n, int* out) {
    if (!args.is_array() || args.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!IntAt(args, i, out[i])) return false;
    return true;
}

// Appends to out, so the caller passes an empty list; cards read before a bad one stay in it.
// wrong is set only for a bad element, not when the value is no list at all.
bool Cards(const nlohmann::json& list, std::vector<rules::Card>& out, std::string& wrong) {
    if (!list.is_array()) return false;
    for (const auto& id : list) {
        rules::Card c;
        if (!id.is_string() || !rules::Card::Parse(id.get_ref<const std::string&>(), c)) {
            wrong =
                id.is_string() ? "\"" + id.get<std::string>() + "\" is no card of the deck" : "a card is not a text";
            return false;
        }
        out.push_back(c);
    }
    return true;
}

// The game says hello as "<version>.<scene index>"; other programs (the load tool) speak for themselves.
bool IsGameVersion(std::string_view v) {
    // Digits, one dot, digits: "1.3" passes, while ".3", "1." and "1.2.3" don't, the last because
    // its second dot is not a digit.
    const auto dot = v.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == v.size()) return false;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (i != dot && (v[i] < '0' || v[i] > '9')) return false;
    return true;
}

// JudgeDecision treats whatever name it has not matched as ChooseColor, so a name added here needs
// its own branch there.
bool IsDecision(std::string_view name) {
    return name == kPlayACard || name == kCallMasterPlay || name == kDraw || name == kKeep || name == kNextTurn ||
           name == kChooseColor;
}

}  // namespace

std::string TableReferee::Judge(const RefereeCall& call) {
    // Only the game's tables of two to four seats are followed; anything else is not its room.
    if (call.roomSize < 2 || call.roomSize > rules::TableState::kMaxSeats || call.args == nullptr ||
        !IsGameVersion(call.gameVersion))
        return {};
    // Setup arrives on roster views, from 1000 up, so it must be handled before the table-view
    // test below. Indexing rooms_ creates the room's record on its first followed call, even if
    // that call is then refused; calls filtered out earlier create none.
    if (call.name == kSetup && call.view >= kViewsPerActor) return JudgeSetup(rooms_[call.room], call);
    if (call.view != kTableView) return {};
    if (call.name == kDeal) return JudgeDeal(rooms_[call.room], call);
    if (!IsDecision(call.name)) return {};
    return JudgeDecision(rooms_[call.room], call);
}

std::string TableReferee::JudgeSetup(Follow& f, const RefereeCall& call) {
    // A roster object announces its owner's seat; only the owner speaks for it.
    if (call.view / kViewsPerActor != call.sender) return "only the owner of a roster object announces its seat";
    // Only the first value is read; more values don't make the announcement wrong.
    int seat = -1;
    if (!IntAt(*call.args, 0, seat) || seat < 0 || seat >= rules::TableState::kMaxSeats)
        return "a seat announcement names a seat 0 to 3";
    // An actor has one claim at most: announcing again moves it to the new seat.
    auto it = std::find_if(f.claims.begin(), f.claims.end(), [&](const Claim& c) { return c.actor == call.sender; });
    if (it == f.claims.end()) {
        f.claims.push_back({call.sender, seat});
    } else {
        it->seat = seat;
    }
    return {};
}

// Returns 0 when nobody claims the seat, so callers also check that the sender isn't 0. If actors
// 3 and 2 both claim seat 1, actor 2 owns it.
std::int32_t TableReferee::OwnerOfSeat(const Follow& f, int seat) const {
    // Two claims of one seat: the lower actor keeps it, as every client decides.
    std::int32_t owner = 0;
    for (const Claim& c : f.claims)
        if (c.seat == seat && (owner == 0 || c.actor < owner)) owner = c.actor;
    return owner;
}

std::string TableReferee::JudgeDeal(Follow& f, const RefereeCall& call) {
    if (call.sender != call.master) return "only the master client deals";
    if (f.begun) return "the match has begun: its deal stands";
    const nlohmann::json& a = *call.args;
    rules::DealMove deal;
    std::string wrong;
    // The values are the counter, the pile, then one hand per seat from position 2 on. The &&
    // chain stops at the first failure, so nothing is indexed before the array and its size are
    // checked.
    bool shaped = a.is_array() && a.size() == 6 && IntAt(a, 0, deal.counter) && Cards(a[1], deal.pile, wrong);
    for (std::size_t seat = 0; shaped && seat < deal.hands.size(); ++seat)
        shaped = Cards(a[seat + 2], deal.hands[seat], wrong);
    if (!shaped) return "a deal is a turn counter and five lists of cards" + (wrong.empty() ? "" : ": " + wrong);
    // A new master deals again before the match begins: its deal replaces the first.
    rules::TableState fresh = rules::Rules::NewTable(call.roomSize);
    // The deal is applied to a new table and moved into the record only when the rules accept it,
    // so a refused deal leaves the earlier one standing.
    if (std::string refused = rules::Rules::ApplyInPlace(fresh, deal, nullptr); !refused.empty())
        return "the deal does not hold the deck: " + refused;
    f.state = std::move(fresh);
    f.dealt = true;
    f.dealer = call.sender;
    // Requests to relay name positions in the old hands and mean nothing after a new deal.
    f.relays.clear();
    return {};
}

// A refused move returns before the counters and begun are touched, so it doesn't stop a new deal.
// An ended match is counted once, because JudgeDecision refuses further decisions before they get
// here.
std::string TableReferee::Take(Follow& f, const rules::TableMove& move) {
    if (std::string refused = rules::Rules::ApplyInPlace(f.state, move, nullptr); !refused.empty()) return refused;
    rules::Rules::Settle(f.state, nullptr);
    ++movesTaken_;
    f.begun = true;
    if (f.state.phase == rules::Phase::Ended) ++matchesEnded_;
    return {};
}

std::string TableReferee::JudgeDecision(Follow& f, const RefereeCall& call) {
    if (!f.dealt) return "no deal has been made in this room";
    if (f.abandoned) return "the match ended when a player left";
    if (f.state.phase == rules::Phase::Ended) return "the match has ended";
    const nlohmann::json& a = *call.args;
    const int turnSeat = f.state.SeatToPlay();
    // An unclaimed seat has owner 0; without the first test a sender of 0 would match it.
    const bool ownsTurn = call.sender != 0 && OwnerOfSeat(f, turnSeat) == call.sender;
    auto notYours = [turnSeat] { return "the sender does not hold the turn seat " + std::to_string(turnSeat); };
    int v[2] = {0, 0};

    if (call.name == kPlayACard || call.name == kCallMasterPlay) {
        if (!Ints(a, 2, v)) return std::string(call.name) + " carries a seat and a hand index";
        const int seat = v[0], index = v[1];
        const bool owner = call.sender != 0 && OwnerOfSeat(f, seat) == call.sender;
        // The request is only tried against the rules: the resulting table is dropped, and the
        // followed state moves on when the play itself arrives. The request is kept so that the
        // master's play can be matched to it.
        if (call.name == kCallMasterPlay) {
            // Asking the master to play a card: the same rules as the play itself, checked now.
            if (!owner) return "the sender does not hold seat " + std::to_string(seat);
            const rules::Rules::Result r = rules::Rules::Apply(f.state, rules::PlayMove{seat, index});
            if (!r.ok()) return r.refusal;
            f.relays.push_back({seat, index});
            return {};
        }
        if (!owner) {
            // The master client relays only a play the seat's owner asked for.
            auto it = std::find_if(f.relays.begin(), f.relays.end(),
                                   [&](const RelayAsked& r) { return r.seat == seat && r.index == index; });
            // If the owner of seat 2 asked for index 4, the master may play seat 2, index 4, but
            // no other card of that seat.
            if (call.sender != call.master || it == f.relays.end())
                return "the sender does not hold seat " + std::to_string(seat) + " and relays no request of its owner";
            // The request is used up before the rules are asked, so even a refused play can't be
            // relayed twice on one request.
            f.relays.erase(it);
        }
        std::string refused = Take(f, rules::PlayMove{seat, index});
        // A play taken changes the table the other requests were checked against, so they lapse.
        if (refused.empty()) f.relays.clear();
        return refused;
    }
    if (call.name == kDraw) {
        if (!Ints(a, 0, v)) return "ExecuteDrawCard carries no values";
        if (!ownsTurn) return notYours();
        return Take(f, rules::DrawMove{turnSeat});
    }
    if (call.name == kKeep) {
        if (!Ints(a, 1, v)) return "CallMasterClient_NextTurn carries a number of seats";
        if (!ownsTurn) return notYours();
        if (v[0] != 1) return "a kept card passes the turn by one seat, not " + std::to_string(v[0]);
        // A later keep of the same turn replaces the waiting one at the master: nothing more to take.
        if (f.state.phase == rules::Phase::Kept) return {};
        return Take(f, rules::KeepMove{turnSeat});
    }
    if (call.name == kNextTurn) {
        if (!Ints(a, 1, v)) return "NextTurn carries a number of seats";
        if (call.sender != call.master) return "only the master client passes the turn";
        // The number of seats is not checked here; the rules judge it as part of the move.
        return Take(f, rules::NextTurnMove{v[0]});
    }
    // ChooseColor
    if (!Ints(a, 1, v)) return "ChooseColor carries a colour";
    if (!ownsTurn) return notYours();
    return Take(f, rules::ChooseColourMove{turnSeat, v[0]});
}

void TableReferee::PlayerLeft(std::uint64_t room, std::int32_t actor, std::int32_t) {
    // Uses find, not indexing, so a leave from a room that isn't followed creates no record.
    const auto it = rooms_.find(room);
    if (it == rooms_.end()) return;
    Follow& f = it->second;
    // Without its claim the leaver's seat has no owner, or passes to the next lowest actor
    // claiming it.
    f.claims.erase(std::remove_if(f.claims.begin(), f.claims.end(), [&](const Claim& c) { return c.actor == actor; }),
                   f.claims.end());
    // A leave during play ends the match on every client; before it, a new master may deal again.
    if (f.begun && f.state.phase != rules::Phase::Ended) f.abandoned = true;
    if (!f.begun && actor == f.dealer) {
        // The server dropped the leaver's buffered deal; the new master deals again.
        f.dealt = false;
        f.relays.clear();
    }
}

void TableReferee::RoomClosed(std::uint64_t room) { rooms_.erase(room); }

// The pointer refers to the record itself, so it is valid only until RoomClosed erases the room,
// and the table behind it changes with later calls.
const rules::TableState* TableReferee::StateOf(std::uint64_t room) const {
    const auto it = rooms_.find(room);
    return it == rooms_.end() || !it->second.dealt ? nullptr : &it->second.state;
}

std::vector<std::uint64_t> TableReferee::DealtRooms() const {
    std::vector<std::uint64_t> out;
    // Rooms where only seats were announced have a record but no deal, and are left out.
    for (const auto& [room, f] : rooms_)
        if (f.dealt) out.push_back(room);
    return out;
}

std::size_t TableReferee::BytesHeld(std::uint64_t room) const {
    const auto it = rooms_.find(room);
    if (it == rooms_.end()) return 0;
    const Follow& f = it->second;
    std::size_t bytes = sizeof(std::uint64_t) + sizeof(Follow) + 2 * sizeof(void*);  // the map's node
    // Counts capacity rather than size, since a vector keeps the memory it reserved after its
    // cards are gone.
    bytes += (f.state.pile.capacity() + f.state.used.capacity()) * sizeof(rules::Card);
    for (const auto& hand : f.state.hands) bytes += hand.capacity() * sizeof(rules::Card);
    bytes += f.claims.capacity() * sizeof(Claim) + f.relays.capacity() * sizeof(RelayAsked);
    return bytes;
}

}  // namespace vex::server
