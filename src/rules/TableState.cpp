#include "rules/TableState.h"

#include <charconv>

#include "rules/TableRules.h"

namespace vex::rules {

std::string Card::Text() const { return TableRules::MakeCardId(value, colour); }

bool Card::Parse(std::string_view id, Card& out) {
    int v = -1, c = -1;
    // "07_1" would read as a card but differs from every id of the deck. The id is made afresh (as
    // TableRules::MakeCardId makes it) in a buffer: this runs for every card of a table each turn.
    if (!TableRules::ParseCardId(id, v, c) || TableRules::CopiesInDeck(v, c) == 0) return false;
    char made[24];
    char* end = std::to_chars(made, made + 11, v).ptr;
    *end++ = '_';
    end = std::to_chars(end, made + sizeof made, c).ptr;
    if (std::string_view(made, static_cast<std::size_t>(end - made)) != id) return false;
    out.value = static_cast<std::uint8_t>(v);
    out.colour = static_cast<std::uint8_t>(c);
    return true;
}

int TableState::SeatToPlay() const { return TableRules::SeatOfCounter(counter, seats); }

int TableState::TargetSeat() const { return TableRules::NextSeat(counter, direction, 1, seats); }

bool operator==(const TableState& a, const TableState& b) {
    if (a.owedCount != b.owedCount) return false;
    for (int i = 0; i < a.owedCount; ++i) {
        const OwedStep &x = a.owed[static_cast<std::size_t>(i)], &y = b.owed[static_cast<std::size_t>(i)];
        if (x.kind != y.kind || x.seat != y.seat || x.amount != y.amount) return false;
    }
    return a.seats == b.seats && a.cardsPerHand == b.cardsPerHand && a.counter == b.counter &&
           a.direction == b.direction && a.chosenColour == b.chosenColour && a.pile == b.pile && a.used == b.used &&
           a.hands == b.hands && a.hasTop == b.hasTop && (!a.hasTop || a.top == b.top) && a.scores == b.scores &&
           a.phase == b.phase && a.drewByChoice == b.drewByChoice;
}

}  // namespace vex::rules
