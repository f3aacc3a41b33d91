#pragma once
// The moves of the table as values. The decisions of the players (a play, a draw, a keep, a colour)
// and of the master client (the deal, the turn change after a keep), and the steps that follow by
// themselves from the table (the effects of the action cards, the turn change, the forced draw).
#include <array>
#include <string>
#include <variant>
#include <vector>

#include "rules/TableState.h"

namespace vex::rules {

struct DealMove {
    int counter = 0;
    std::vector<Card> pile;
    std::array<std::vector<Card>, TableState::kMaxSeats> hands;
    // A table set up with cards of its own (a scene's preset draw pile, for tests and demonstrations):
    // only the counter is checked, not that the cards are the deck. No call over the network sets it.
    bool preset = false;
};
struct PlayMove {
    int seat = 0;
    int index = 0;  // position in the seat's hand
};
struct DrawMove {  // the chosen draw: a tap on the draw pile
    int seat = 0;
};
struct KeepMove {  // keep the drawn card: the turn passes once the master client says so
    int seat = 0;
};
struct ChooseColourMove {
    int seat = 0;
    int colour = 0;
};
struct NextTurnMove {  // the master client's turn change after a keep
    int steps = 1;
};
// The table's own steps: each is due when the state owes it (TableState::owed) and refused otherwise.
struct PassTurnMove {
    int steps = 1;
};
struct ReverseMove {};
struct PenaltyDrawMove {
    int seat = 0;
    int count = 0;
};
struct ForcedDrawMove {
    int seat = 0;
};

using TableMove = std::variant<DealMove, PlayMove, DrawMove, KeepMove, ChooseColourMove, NextTurnMove, PassTurnMove,
                               ReverseMove, PenaltyDrawMove, ForcedDrawMove>;

// "PlayACard seat 2 index 3", for log lines.
std::string Describe(const TableMove& move);

}  // namespace vex::rules
