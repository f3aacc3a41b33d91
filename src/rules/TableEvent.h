#pragma once
// What a move did, for the shell that animates it: a card moved, the turn passed, a penalty drawn,
// a colour named, the match ended with its scores.
#include <array>
#include <cstdint>

#include "rules/TableState.h"

namespace vex::rules {

struct TableEvent {
    enum class Kind : std::uint8_t {
        Dealt,              // the deal was taken over
        CardDrawn,          // card: from the pile to the end of seat's hand (index)
        CardPlayed,         // card: from seat's hand at index onto the discard pile
        PileRefilled,       // amount ids of the discard list went back under the draw pile
        TurnPassed,         // amount seats; seat: the new turn seat
        DirectionReversed,  // amount: the new direction
        PenaltyDrawn,       // seat took amount cards (fewer when the pile ran out)
        ColourNamed,        // amount: the colour index
        DrawnCardKept,      // seat kept its drawn card
        MatchEnded,         // scores by seat
    };
    Kind kind = Kind::Dealt;
    int seat = -1;
    int index = -1;
    int amount = 0;
    Card card;
    std::array<int, TableState::kMaxSeats> scores{};
};

}  // namespace vex::rules
