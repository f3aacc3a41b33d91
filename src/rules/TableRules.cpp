/*
 * Answers questions about cards, turns, table geometry and scores without keeping any state. Card
 * facts come from the CardKinds table, and ids travel as "value_colour" text built by MakeCardId
 * and read by ParseCardId. CheckDeal ties these together to prove that a deal is the deck, using
 * CopiesInDeck for the limits. The seat functions rest on one turn counter whose remainder by the
 * seat count is the seat.
 */
#include "rules/TableRules.h"

#include <algorithm>
#include <charconv>

#include "rules/CardKinds.h"

namespace vex {

namespace {

// Here the colours include the wild index 4, unlike CardKinds::kColours, because CheckDeal counts
// ids in a table of 15 * 5 cells.
constexpr int kValues = 15, kColours = 5;

}  // namespace

std::string TableRules::MakeCardId(int value, int colour) {
    return std::to_string(value) + "_" + std::to_string(colour);
}

// Both numbers must fill their side of the first underscore, so "12_", "_3" and "1_2x" fail.
// Ranges are not checked: "99_7" parses, and so does "07_1". On failure value may already have
// been overwritten.
bool TableRules::ParseCardId(std::string_view id, int& value, int& colour) {
    size_t us = id.find('_');
    if (us == std::string_view::npos || us == 0 || us + 1 >= id.size()) return false;
    const char* b = id.data();
    auto r1 = std::from_chars(b, b + us, value);
    auto r2 = std::from_chars(b + us + 1, b + id.size(), colour);
    return r1.ec == std::errc() && r1.ptr == b + us && r2.ec == std::errc() && r2.ptr == b + id.size();
}

// Doubles as the test for a real card: 0 means the deck has no such id. 0_1 gives 1, 12_3 gives 2,
// 13_4 gives 4, and 13_2 gives 0 because a wild card exists only with colour 4.
int TableRules::CopiesInDeck(int value, int colour) {
    const rules::CardKind* kind = rules::CardKinds::Of(value);
    if (!kind) return 0;
    if (kind->wild) return colour == rules::CardKinds::kWildColour ? kind->copies : 0;
    return colour >= 0 && colour < rules::CardKinds::kColours ? kind->copies : 0;
}

std::vector<std::string> TableRules::Deck() {
    // Colour by colour: the first copy of each coloured kind, then the first wild kind; the second
    // copies, then the second wild kind. The order is the shuffle's input, so it stays this one.
    std::vector<std::string> deck;
    deck.reserve(kDeckSize);
    std::vector<int> wilds;
    int rounds = 0;
    for (const rules::CardKind& k : rules::CardKinds::All()) {
        if (k.wild)
            wilds.push_back(k.value);
        else
            rounds = std::max(rounds, k.copies);
    }
    for (int c = 0; c < rules::CardKinds::kColours; ++c) {
        for (int copy = 0; copy < rounds; ++copy) {
            for (const rules::CardKind& k : rules::CardKinds::All())
                if (!k.wild && k.copies > copy) deck.push_back(MakeCardId(k.value, c));
            // Each round adds one wild kind, so a colour gives 13 + 1 + 12 + 1 = 27 cards and four
            // colours 108. A wild kind gets its four copies from the four colours, not from its
            // copies field, so the two must agree or CheckDeal would refuse this deck.
            if (copy < static_cast<int>(wilds.size()))
                deck.push_back(MakeCardId(wilds[copy], rules::CardKinds::kWildColour));
        }
    }
    return deck;
}

bool TableRules::IsWild(int value) {
    const rules::CardKind* kind = rules::CardKinds::Of(value);
    return kind && kind->wild;
}

bool TableRules::CanPlay(Face card, const Face* top, int chosenColour) {
    if (!top) return true;
    if (IsWild(card.value)) return true;
    if (!IsWild(top->value)) return card.value == top->value || card.colour == top->colour;
    // The top is wild and the card is not, so values cannot match and only the named colour
    // counts. On a 14_4 with colour 2 chosen, 5_2 may be played and 5_1 may not.
    return card.colour == chosenColour;
}

std::vector<int> TableRules::PlayableCards(const std::vector<Face>& hand, const Face* top, int chosenColour) {
    std::vector<int> out;
    for (size_t i = 0; i < hand.size(); ++i)
        if (CanPlay(hand[i], top, chosenColour)) out.push_back(static_cast<int>(i));
    return out;
}

TableRules::Landing TableRules::LandingOf(int value) {
    const rules::CardKind* kind = rules::CardKinds::Of(value);
    return kind ? kind->landing : Landing::PassTurn;
}

// Lists colours in the order they first appear, without repeats or wild cards: 5_2, 13_4, 7_0, 1_2
// gives 2, 0.
std::vector<int> TableRules::ColoursHeld(const std::vector<Face>& hand) {
    std::vector<int> out;
    for (const Face& f : hand)
        if (f.colour >= 0 && f.colour <= 3 && std::find(out.begin(), out.end(), f.colour) == out.end())
            out.push_back(f.colour);
    return out;
}

int TableRules::SeatOfCounter(int counter, int seats) {
    if (seats <= 0) return 0;
    int r = counter % seats;
    // The C++ remainder takes the counter's sign, and only that sign is dropped: with 4 seats, -5
    // gives seat 1.
    return r < 0 ? -r : r;
}

// A multiple of the seat count plus the first seat, so SeatOfCounter gives that seat back: 4 seats
// and seat 2 make 4446, and 4446 % 4 is 2.
int TableRules::FirstCounter(int seats, int firstSeat) {
    return seats >= 2 && seats <= kMaxSeats ? seats * 1111 + firstSeat : 0;
}

// Looks only at seats in play, so an empty hand at an unused seat does not end the match.
bool TableRules::IsMatchOver(const std::array<size_t, kMaxSeats>& handSizes, int seats) {
    for (int s = 0; s < seats && s < kMaxSeats; ++s)
        if (handSizes[s] == 0) return true;
    return false;
}

float TableRules::TableAnglePerStep(int seats, int localSeat, int direction, int newSeat, int steps) {
    if (seats == 2) return 180;
    if (seats != 3) return 90;
    // Three seats: the empty side lies between seat (m - 1) mod 3 and seat m.
    const int m = localSeat;
    if (m < 0 || m > 2) return 90;
    const bool forward = direction > 0;
    static const int single[3][2] = {{2, 0}, {0, 1}, {1, 2}};  // [m][forward]
    // The new seats reached when two steps cross the empty side. That way is 180 + 90 = 270
    // degrees, hence 135 for each step.
    static const int twin[3][2][2] = {{{1, 2}, {0, 1}}, {{0, 2}, {1, 2}}, {{0, 1}, {2, 0}}};
    if (steps == 1 && newSeat == single[m][forward]) return 180;
    if (steps == 2 && (newSeat == twin[m][forward][0] || newSeat == twin[m][forward][1])) return 135;
    return 90;
}

int TableRules::SpinStartPhase(int seats, int localSeat) {
    if (seats != 3) return 0;
    return localSeat == 1 ? 2 : localSeat == 2 ? 1 : 0;
}

// With three seats the phases make a full turn, 90 + 90 + 180; phase 2 is the wide one.
float TableRules::SpinAngle(int seats, int phase) {
    if (seats == 2) return 180;
    if (seats == 3) return phase == 2 ? 180.0f : 90.0f;
    return 90;
}

TableRules::SeatLayout TableRules::LayoutFor(int seats, int localSeat) {
    SeatLayout out;
    if (seats < 2 || seats > kMaxSeats || localSeat < 0 || localSeat >= seats) return out;
    out.valid = true;
    if (seats == 2) {
        // The opponent sits across the table, not beside.
        out.position[localSeat] = 0;
        out.position[1 - localSeat] = 2;
        out.tableZ = localSeat == 0 ? 0.0f : -180.0f;
        return out;
    }
    // The distance from the local seat; adding seats lifts negative remainders. For local seat 2
    // of 4, seats 0 to 3 get positions 2, 3, 0, 1.
    for (int k = 0; k < seats; ++k) out.position[k] = ((k - localSeat) % seats + seats) % seats;
    // The table turns so that the local seat's side faces the bottom.
    static const float kZ4[4] = {0, -270, -180, -90};
    static const float kZ3[3] = {0, -180, -90};
    out.tableZ = seats == 4 ? kZ4[localSeat] : kZ3[localSeat];
    return out;
}

int TableRules::PointsOf(const std::vector<Face>& hand) {
    int sum = 0;
    for (const Face& f : hand)
        if (const rules::CardKind* kind = rules::CardKinds::Of(f.value)) sum += kind->points;
    return sum;
}

std::vector<TableRules::Ranked> TableRules::Rank(const std::vector<int>& pointsBySeat) {
    std::vector<Ranked> out;
    out.reserve(pointsBySeat.size());
    for (size_t s = 0; s < pointsBySeat.size(); ++s) out.push_back({static_cast<int>(s), pointsBySeat[s]});
    // Fewest points come first, and the stable sort keeps ties in seat order: points 12, 3, 3 rank
    // seats 1, 2, 0.
    std::stable_sort(out.begin(), out.end(), [](const Ranked& a, const Ranked& b) { return a.points < b.points; });
    return out;
}

int TableRules::PlaceOf(const std::vector<Ranked>& ranking, int seat) {
    for (size_t i = 0; i < ranking.size(); ++i)
        if (ranking[i].seat == seat) return static_cast<int>(i) + 1;
    // A seat missing from the ranking is placed behind everyone in it.
    return static_cast<int>(ranking.size()) + 1;
}

int TableRules::QualifyingPlace(int round) {
    static const int kPlace[5] = {3, 3, 2, 2, 1};
    return round >= 0 && round < 5 ? kPlace[round] : 0;
}

// In league rounds 0 to 4 a win means reaching the qualifying place, so place 2 wins round 2 but
// not round 4. Any other round number counts as a single match, where only place 1 wins.
bool TableRules::IsWin(int place, int leagueRound) {
    if (leagueRound >= 0 && leagueRound < 5) return place <= QualifyingPlace(leagueRound);
    return place == 1;
}

int TableRules::EloChange(int place) {
    static const int kChange[4] = {7, 3, -2, -5};
    return place >= 1 && place <= 4 ? kChange[place - 1] : 0;
}

// Returns the first fault found, or an empty text. All four hands must be full even with fewer
// seats: at 7 cards each the pile must hold 108 - 28 = 80.
std::string TableRules::CheckDeal(const Deal& deal, int seats, int cardsPerHand) {
    if (seats < 2 || seats > kMaxSeats) return "the table has " + std::to_string(seats) + " seats, not 2 to 4";
    // The same base as FirstCounter, so the range covers each possible first seat: 3333 to 3335
    // for three seats.
    const int first = seats * 1111;
    if (deal.counter < first || deal.counter >= first + seats)
        return "the turn counter " + std::to_string(deal.counter) + " is not " + std::to_string(first) + " to " +
               std::to_string(first + seats - 1);
    for (int s = 0; s < kMaxSeats; ++s)
        if (static_cast<int>(deal.hands[s].size()) != cardsPerHand)
            return "the hand of seat " + std::to_string(s) + " holds " + std::to_string(deal.hands[s].size()) +
                   " cards, not " + std::to_string(cardsPerHand);
    const int rest = kDeckSize - kMaxSeats * cardsPerHand;
    if (static_cast<int>(deal.pile.size()) != rest)
        return "the draw pile holds " + std::to_string(deal.pile.size()) + " cards, not " + std::to_string(rest);
    int held[kValues * kColours] = {};
    auto count = [&](const std::vector<std::string>& ids, const char* where) -> std::string {
        for (const std::string& id : ids) {
            int v = -1, c = -1;
            // Only the deck's own texts: "07_1" would read as a card but differs from every id.
            if (!ParseCardId(id, v, c) || CopiesInDeck(v, c) == 0 || MakeCardId(v, c) != id)
                return std::string(where) + " holds \"" + id + "\", which is no card of the deck";
            // The copies test above keeps v and c inside the table before they are used as an
            // index. The counts run across pile and hands together, and since the sizes already
            // add up to the deck, no id over its limit means that none is missing either.
            if (++held[v * kColours + c] > CopiesInDeck(v, c))
                return "\"" + id + "\" is dealt more often than the deck holds it (" +
                       std::to_string(CopiesInDeck(v, c)) + ")";
        }
        return {};
    };
    if (std::string e = count(deal.pile, "the draw pile"); !e.empty()) return e;
    static const char* const kHands[kMaxSeats] = {"the hand of seat 0", "the hand of seat 1", "the hand of seat 2",
                                                  "the hand of seat 3"};
    for (int s = 0; s < kMaxSeats; ++s)
        if (std::string e = count(deal.hands[s], kHands[s]); !e.empty()) return e;
    return {};
}

}  // namespace vex
