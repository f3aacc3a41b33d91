#pragma once
// The referee of the game's rooms: it follows each match from the master client's deal with the
// table's rules and lets a decision call through only when the rules take it from its sender now.
// What it checks and what it cannot: docs/protocol.md, "The referee".
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "rules/TableMove.h"
#include "rules/TableState.h"
#include "server/core/RoomReferee.h"

namespace vex::server {

class TableReferee : public RoomReferee {
public:
    std::string Judge(const RefereeCall& call) override;
    void PlayerLeft(std::uint64_t room, std::int32_t actor, std::int32_t master) override;
    void RoomClosed(std::uint64_t room) override;

    // The match of a room as the referee holds it (null before its deal); for tests and figures.
    const rules::TableState* StateOf(std::uint64_t room) const;
    std::size_t RoomsFollowed() const { return rooms_.size(); }
    // The rooms whose deal the referee holds, in no particular order.
    std::vector<std::uint64_t> DealtRooms() const;
    // Memory the referee holds for one room's match (its state and seat claims).
    std::size_t BytesHeld(std::uint64_t room) const;
    std::uint64_t movesTaken() const { return movesTaken_; }
    std::uint64_t matchesEnded() const { return matchesEnded_; }

private:
    struct Claim {
        std::int32_t actor;
        int seat;
    };
    // A play the master client was asked to relay for the owner of the seat.
    struct RelayAsked {
        int seat;
        int index;
    };
    struct Follow {
        rules::TableState state;
        bool dealt = false;
        std::int32_t dealer = 0;  // the master client whose deal stands
        bool begun = false;       // a decision was taken: no new deal from here on
        bool abandoned = false;   // a player left during play: every client ends the match
        std::vector<Claim> claims;
        std::vector<RelayAsked> relays;
    };

    std::int32_t OwnerOfSeat(const Follow& f, int seat) const;
    std::string JudgeSetup(Follow& f, const RefereeCall& call);
    std::string JudgeDeal(Follow& f, const RefereeCall& call);
    std::string JudgeDecision(Follow& f, const RefereeCall& call);
    // Applies a decision and everything that follows from it by itself; the refusal, or empty.
    std::string Take(Follow& f, const rules::TableMove& move);

    std::unordered_map<std::uint64_t, Follow> rooms_;
    std::uint64_t movesTaken_ = 0, matchesEnded_ = 0;
};

}  // namespace vex::server
