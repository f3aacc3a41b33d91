#pragma once
// The table's rules as a function: Apply(state, move) gives the next state and the events the move
// caused, or refuses the move with its reason and leaves the state as it was. The table, the
// simulator and the room server's referee apply the same moves and so hold the same state.
#include <string>
#include <vector>

#include "rules/TableEvent.h"
#include "rules/TableMove.h"
#include "rules/TableState.h"

namespace vex::rules {

class Rules {
public:
    struct Result {
        TableState state;
        std::vector<TableEvent> events;
        std::string refusal;  // empty when the move was taken
        bool ok() const { return refusal.empty(); }
    };

    // A table of `seats` (2 to 4) waiting for its deal.
    static TableState NewTable(int seats, int cardsPerHand = 7);
    static Result Apply(const TableState& state, const TableMove& move);
    // The same on the state itself: the refusal, or empty once the move is taken (events appended).
    static std::string ApplyInPlace(TableState& state, const TableMove& move, std::vector<TableEvent>* events);
    // The step the state owes next, if any (the phase is Owed).
    static bool OwedMove(const TableState& state, TableMove& out);
    // Applies every owed step: afterwards the table waits for a decision, or the match has ended.
    static void Settle(TableState& state, std::vector<TableEvent>* events);

    // The matching rule on this table.
    static bool CanPlay(const TableState& state, Card card);
    // The 108 cards of the deck in the order the shuffle takes them.
    static std::vector<Card> Deck();
    // "h0=..|h1=..|h2=..|h3=..|used=..|top=..|pile=N|turn=C|dir=D|color=K|": the same text as the
    // start of the table's digest, so that a referee's state and a client's table compare as text.
    static std::string Text(const TableState& state);
    static const char* PhaseName(Phase phase);
};

}  // namespace vex::rules
