#include "rules/TableState.h"

#include "rules/TableRules.h"

namespace vex::rules {

std::string Card::Text() const { return TableRules::MakeCardId(value, colour); }

namespace {

// The deck's values and colours have at most two digits; a longer canonical number is no card.
static_assert(CardKinds::kValues <= 100 && CardKinds::kWildColour < 100);

// A decimal number as std::to_chars writes a small non-negative int: no sign, no leading zero.
bool ReadCanonical(std::string_view s, int& v) {
    if (s.empty() || s.size() > 2 || (s.size() > 1 && s[0] == '0')) return false;
    v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
    }
    return true;
}

}  // namespace

bool Card::Parse(std::string_view id, Card& out) {
    // Only the texts TableRules::MakeCardId makes ("07_1" would read as a card but differs from
    // every id of the deck), read by hand: this runs for every card of a table each turn.
    const std::size_t us = id.find('_');
    if (us == std::string_view::npos) return false;
    int v = -1, c = -1;
    if (!ReadCanonical(id.substr(0, us), v) || !ReadCanonical(id.substr(us + 1), c) ||
        TableRules::CopiesInDeck(v, c) == 0)
        return false;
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
