// The rules of the table as plain functions: no host, no clock, a few numbers in and out.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>

#include "rules/TableRules.h"

namespace vex {
namespace {

using Face = TableRules::Face;
using V = std::vector<std::string>;

// EXPECT_TRUE rather than ASSERT_TRUE, because an ASSERT macro returns without a value and cannot
// stand in a function that returns a Face. A bad id therefore marks the calling test as failed,
// names the id, and lets the test run on.
Face F(const std::string& id) {
    Face f;
    EXPECT_TRUE(TableRules::ParseCardId(id, f.value, f.colour)) << id;
    return f;
}

TEST(TableRules, DeckHoldsEachCardAsOftenAsItsCopies) {
    const V deck = TableRules::Deck();
    ASSERT_EQ(deck.size(), 108u);
    std::map<std::string, int> held;
    for (const auto& id : deck) ++held[id];
    int total = 0;
    // The loops run past the deck's own ids on purpose: value 15 is no card, and a number with
    // colour 4 is none either. For such pairs the deck holds nothing, so CopiesInDeck has to say
    // 0.
    for (int v = 0; v <= 15; ++v)
        for (int c = 0; c <= 5; ++c) {
            const std::string id = TableRules::MakeCardId(v, c);
            // Asking count first keeps held[id] from inserting an entry for an id the deck lacks.
            EXPECT_EQ(held.count(id) ? held[id] : 0, TableRules::CopiesInDeck(v, c)) << id;
            total += TableRules::CopiesInDeck(v, c);
        }
    // Closes the gap the loops leave: the counts agree id by id, so a sum equal to the deck's size
    // means no card of the deck lies outside the values and colours tried.
    EXPECT_EQ(total, 108);
    // Each id breaks the form number, underscore, number in its own way: a part is missing, a
    // letter stands in or after a number, or the separator is wrong or doubled.
    for (const char* bad : {"", "7", "7_", "_2", "x_2", "7_2x", "7-2", "7__2"}) {
        int v = 0, c = 0;
        EXPECT_FALSE(TableRules::ParseCardId(bad, v, c)) << bad;
    }
}

TEST(TableRules, MatchingRule) {
    struct Case {
        const char* top;  // nullptr: no card on the pile yet
        int chosen;
        const char* card;
        bool playable;
    };
    // On "7_1" the card "7_3" fits by value, "2_1" by colour, and "8_2" by neither. On "13_4" with
    // colour 2 chosen, "5_2" fits and "5_1" does not. The chosen colour counts only on a wild top:
    // "10_0" is refused on "11_1" although chosen is 0.
    const Case cases[] = {
        {nullptr, 0, "7_1", true}, {nullptr, 0, "14_4", true}, {"7_1", 0, "7_3", true},   {"7_1", 0, "2_1", true},
        {"7_1", 0, "8_2", false},  {"7_1", 0, "13_4", true},   {"7_1", 0, "14_4", true},  {"12_0", 0, "12_2", true},
        {"12_0", 0, "4_0", true},  {"12_0", 0, "11_2", false}, {"13_4", 2, "5_2", true},  {"13_4", 2, "10_2", true},
        {"13_4", 2, "5_1", false}, {"13_4", 2, "14_4", true},  {"14_4", 1, "3_1", true},  {"14_4", 1, "3_0", false},
        {"10_3", 0, "10_0", true}, {"11_1", 0, "10_0", false}, {"13_4", 0, "13_4", true}, {"14_4", 3, "0_3", true},
    };
    for (const Case& c : cases) {
        Face top = c.top ? F(c.top) : Face{};
        EXPECT_EQ(TableRules::CanPlay(F(c.card), c.top ? &top : nullptr, c.chosen), c.playable)
            << c.card << " on " << (c.top ? c.top : "nothing") << " (chosen " << c.chosen << ")";
    }
    // The playable cards of a hand, in hand order.
    const std::vector<Face> hand = {F("7_3"), F("8_2"), F("13_4"), F("2_1"), F("7_0")};
    const Face top = F("7_1");
    // The result holds indices into the hand, not faces. On "7_1" the cards at 0 and 4 share the
    // value, 3 shares the colour and 2 is wild; "8_2" at index 1 drops out.
    EXPECT_EQ(TableRules::PlayableCards(hand, &top, 0), (std::vector<int>{0, 2, 3, 4}));
    const Face wild = F("14_4");
    // With colour 2 chosen on a wild top, "8_2" at index 1 fits by colour and the wild card at
    // index 2 fits anyway.
    EXPECT_EQ(TableRules::PlayableCards(hand, &wild, 2), (std::vector<int>{1, 2}));
    EXPECT_EQ(TableRules::PlayableCards(hand, nullptr, 0).size(), hand.size());
}

TEST(TableRules, WhatALandingCardDoes) {
    using L = TableRules::Landing;
    // Indexed by card value: 0 to 9 just pass the turn, and 10 to 14 have a landing of their own.
    // The array length and the loop bound below must change together.
    const L expected[15] = {L::PassTurn, L::PassTurn, L::PassTurn, L::PassTurn,  L::PassTurn,
                            L::PassTurn, L::PassTurn, L::PassTurn, L::PassTurn,  L::PassTurn,
                            L::Block,    L::Swap,     L::Plus2,    L::FourColor, L::Plus4};
    for (int v = 0; v < 15; ++v) EXPECT_EQ(TableRules::LandingOf(v), expected[v]) << v;
}

TEST(TableRules, RefillAfterAPlayAtTenIdsAndBeforeADrawFromAnEmptyPile) {
    EXPECT_FALSE(TableRules::RefillsAfterPlay(11));
    EXPECT_TRUE(TableRules::RefillsAfterPlay(10));
    EXPECT_TRUE(TableRules::RefillsAfterPlay(0));
    // The first argument is what the draw pile still holds, the second what could be taken back
    // into it. A refill needs the first at zero and the second above zero.
    EXPECT_TRUE(TableRules::RefillsBeforeDraw(0, 1));
    EXPECT_FALSE(TableRules::RefillsBeforeDraw(0, 0)) << "nothing to take back";
    EXPECT_FALSE(TableRules::RefillsBeforeDraw(1, 30)) << "a draw takes the pile's last card first";
}

TEST(TableRules, SeatOfACounterAndTheNextSeat) {
    struct Case {
        int counter, seats, seat;
    };
    // The seat is the remainder of the counter's absolute value by the seat count: 4447 leaves 3
    // at four seats. For -5 that gives 1, where wrapping the negative remainder upwards would give
    // 3.
    const Case seatOf[] = {{4447, 4, 3}, {3331, 3, 1}, {2222, 2, 0}, {4443, 4, 3},
                           {4448, 4, 0}, {-5, 4, 1},   {3335, 3, 2}};
    for (const Case& c : seatOf) EXPECT_EQ(TableRules::SeatOfCounter(c.counter, c.seats), c.seat) << c.counter;

    struct Next {
        int counter, direction, steps, seats;
        int newCounter, seat;
    };
    // The new counter is counter + direction * steps, and the seat follows from it: 4446 + 2 =
    // 4448, which leaves 0 at four seats, and 3333 - 2 = 3331, which leaves 1 at three.
    const Next next[] = {
        {4446, 1, 2, 4, 4448, 0},   // a double step to seat 0
        {4444, -1, 1, 4, 4443, 3},  // backwards from seat 0
        {4444, -1, 2, 4, 4442, 2},  // seat 0 blocks seat 3 going backwards: seat 2 plays
        {4447, -1, 1, 4, 4446, 2},  // seat 3 swapped: the new direction leads to seat 2
        {2222, 1, 2, 2, 2224, 0},   // two seats: a Block gives the player another turn
        {3333, -1, 2, 3, 3331, 1},  // three seats: seat 0's Plus4 hits seat 2, seat 1 plays
    };
    for (const Next& n : next) {
        EXPECT_EQ(TableRules::AdvanceCounter(n.counter, n.direction, n.steps), n.newCounter) << n.counter;
        EXPECT_EQ(TableRules::NextSeat(n.counter, n.direction, n.steps, n.seats), n.seat) << n.counter;
    }

    for (int seats = 2; seats <= 4; ++seats)
        for (int first = 0; first < seats; ++first) {
            const int counter = TableRules::FirstCounter(seats, first);
            // seats * 1111 is a multiple of the seat count, so adding first makes first the
            // remainder: three seats with seat 2 first give 3335, and 3335 leaves 2.
            EXPECT_EQ(counter, seats * 1111 + first);
            EXPECT_EQ(TableRules::SeatOfCounter(counter, seats), first);
        }
    EXPECT_EQ(TableRules::FirstCounter(5, 0), 0) << "a seat count the table does not have";
}

TEST(TableRules, MatchEndsOnAnEmptyHandOfAPlayingSeat) {
    struct Case {
        std::array<size_t, 4> hands;
        int seats;
        bool over;
    };
    // Hands past the seat count are ignored. {7, 7, 7, 0} ends a match of four but not one of
    // three, where the empty hand belongs to a seat that does not play.
    const Case cases[] = {
        {{7, 7, 7, 7}, 4, false}, {{7, 0, 7, 7}, 4, true},  {{7, 7, 7, 0}, 4, true},
        {{7, 7, 7, 0}, 3, false}, {{3, 5, 0, 0}, 2, false}, {{0, 5, 7, 7}, 2, true},
    };
    for (const Case& c : cases) EXPECT_EQ(TableRules::IsMatchOver(c.hands, c.seats), c.over);
}

TEST(TableRules, TableAnglePerStep) {
    struct Case {
        int seats, local, direction, steps, newSeat;
        float angle;
    };
    // The angle is the whole turn divided by its steps. At three seats a step across the empty
    // side takes 180 and another step 90, so two steps that include the crossing give (90 + 180) /
    // 2 = 135, and two that avoid it give 90. In the last row local seat 3 does not exist at three
    // seats, and the answer is the plain 90.
    const Case cases[] = {
        {4, 0, 1, 1, 1, 90},
        {4, 0, 1, 2, 2, 90},
        {2, 0, 1, 1, 1, 180},
        {2, 1, -1, 2, 1, 180},
        // three seats, local seat 0: the empty side lies between seat 2 and seat 0
        {3, 0, 1, 1, 0, 180},
        {3, 0, 1, 1, 1, 90},
        {3, 0, 1, 2, 0, 135},
        {3, 0, 1, 2, 1, 135},
        {3, 0, 1, 2, 2, 90},
        {3, 0, -1, 1, 2, 180},
        {3, 0, -1, 1, 1, 90},
        {3, 0, -1, 2, 1, 135},
        {3, 0, -1, 2, 2, 135},
        {3, 0, -1, 2, 0, 90},
        {3, 1, 1, 1, 1, 180},
        {3, 1, 1, 2, 2, 135},
        {3, 1, 1, 2, 0, 90},
        {3, 1, -1, 1, 0, 180},
        {3, 1, -1, 2, 0, 135},
        {3, 1, -1, 2, 2, 135},
        {3, 1, -1, 2, 1, 90},
        {3, 2, 1, 1, 2, 180},
        {3, 2, 1, 2, 0, 135},
        {3, 2, 1, 2, 1, 90},
        {3, 2, -1, 1, 1, 180},
        {3, 2, -1, 2, 0, 135},
        {3, 2, -1, 2, 1, 135},
        {3, 2, -1, 2, 2, 90},
        {3, 3, 1, 1, 0, 90},
    };
    // The call takes newSeat before steps, the reverse of their order in Case. Both are ints, so a
    // swap would compile unnoticed.
    for (const Case& c : cases)
        EXPECT_EQ(TableRules::TableAnglePerStep(c.seats, c.local, c.direction, c.newSeat, c.steps), c.angle)
            << c.seats << " seats, local " << c.local << ", dir " << c.direction << ", n " << c.steps << ", to "
            << c.newSeat;
}

TEST(TableRules, FirstPlayerSpin) {
    // Angles of the steps until the spin ends, from the local seat's phase.
    auto spin = [](int seats, int local, int first) {
        std::vector<float> angles;
        int phase = TableRules::SpinStartPhase(seats, local);
        // The bound stops a spin that never reports its end: the test then fails on a list of 99
        // angles instead of hanging.
        for (int k = 1; k < 100; ++k) {
            angles.push_back(TableRules::SpinAngle(seats, phase));
            phase = TableRules::NextSpinPhase(seats, phase);
            // Tested after the angle is stored, so the step that ends the spin is counted and the
            // list has k entries.
            if (TableRules::SpinEnds(k, seats, first)) break;
        }
        return angles;
    };
    // The step count is the smallest one from 7 up that leaves first when divided by the seats: 8,
    // 9, 10 and 7 leave 0, 1, 2 and 3 at four seats. The spins below fit too, with 8 and 9 steps
    // at three seats and 7 at two.
    const int quarterTurns[4] = {8, 9, 10, 7};
    for (int first = 0; first < 4; ++first)
        EXPECT_EQ(spin(4, 0, first), std::vector<float>(quarterTurns[first], 90.0f)) << first;
    // Each 180 is the step over the empty side, which returns every third step. Local seat 0 meets
    // it third; local seat 1, below, starts with it.
    EXPECT_EQ(spin(3, 0, 2), (std::vector<float>{90, 90, 180, 90, 90, 180, 90, 90}));
    EXPECT_EQ(spin(3, 1, 0), (std::vector<float>{180, 90, 90, 180, 90, 90, 180, 90, 90}));
    EXPECT_EQ(spin(2, 0, 1), std::vector<float>(7, 180.0f));
}

TEST(TableRules, SeatLayoutPutsTheLocalSeatAtTheBottom) {
    struct Case {
        int seats, local;
        std::array<int, 4> position;
        float tableZ;
    };
    // position is indexed by seat: the local seat gets 0, a seat that does not play gets -1, and
    // at two seats the opponent sits opposite at 2. tableZ is -90 times the position of seat 0, as
    // in 3 * -90 = -270 for local seat 1 of four.
    const Case cases[] = {
        {4, 0, {0, 1, 2, 3}, 0},    {4, 1, {3, 0, 1, 2}, -270}, {4, 2, {2, 3, 0, 1}, -180},
        {4, 3, {1, 2, 3, 0}, -90},  {3, 0, {0, 1, 2, -1}, 0},   {3, 1, {2, 0, 1, -1}, -180},
        {3, 2, {1, 2, 0, -1}, -90}, {2, 0, {0, 2, -1, -1}, 0},  {2, 1, {2, 0, -1, -1}, -180},
    };
    for (const Case& c : cases) {
        const TableRules::SeatLayout l = TableRules::LayoutFor(c.seats, c.local);
        EXPECT_TRUE(l.valid);
        EXPECT_EQ(l.position, c.position) << c.seats << " seats, local " << c.local;
        EXPECT_EQ(l.tableZ, c.tableZ) << c.seats << " seats, local " << c.local;
    }
    // The local seat must lie in 0 to seats - 1, so seat 3 is out of range at three seats.
    EXPECT_FALSE(TableRules::LayoutFor(3, 3).valid);
    EXPECT_FALSE(TableRules::LayoutFor(2, -1).valid);
    EXPECT_FALSE(TableRules::LayoutFor(5, 0).valid);
}

TEST(TableRules, ScoringAndRanking) {
    // A card counts its value and the colour adds nothing: 7 + 2 + 14 = 23.
    EXPECT_EQ(TableRules::PointsOf({F("7_1"), F("2_3"), F("14_4")}), 23);
    EXPECT_EQ(TableRules::PointsOf({F("13_4")}), 13);
    EXPECT_EQ(TableRules::PointsOf({}), 0);

    struct Case {
        std::vector<int> points;
        std::vector<int> seats;  // ranking, first place first
    };
    // Points are indexed by seat and the lowest total ranks first: {7, 2, 14} puts seat 1 ahead of
    // seats 0 and 2.
    const Case cases[] = {
        {{7, 2, 14}, {1, 0, 2}},
        {{0, 0, 5, 0}, {0, 1, 3, 2}},   // equal points keep seat order
        {{-1, 0, 3, 9}, {0, 1, 2, 3}},  // the test switch: seat 0 counts -1
        {{30, 12}, {1, 0}},
    };
    for (const Case& c : cases) {
        const auto ranked = TableRules::Rank(c.points);
        // ASSERT, because the loop below indexes c.seats by the length of ranked.
        ASSERT_EQ(ranked.size(), c.seats.size());
        for (size_t i = 0; i < ranked.size(); ++i) {
            EXPECT_EQ(ranked[i].seat, c.seats[i]) << "place " << i + 1;
            EXPECT_EQ(ranked[i].points, c.points[ranked[i].seat]);
            EXPECT_EQ(TableRules::PlaceOf(ranked, ranked[i].seat), static_cast<int>(i) + 1);
        }
    }
    const int qualifying[5] = {3, 3, 2, 2, 1};
    for (int r = 0; r < 5; ++r) EXPECT_EQ(TableRules::QualifyingPlace(r), qualifying[r]);
    // Indexed by place, and places start at 1, so entry 0 covers a place no ranked seat has and
    // changes nothing.
    const int elo[5] = {0, 7, 3, -2, -5};
    for (int place = 0; place <= 4; ++place) EXPECT_EQ(TableRules::EloChange(place), elo[place]);
}

TEST(TableRules, ComputerNamesOnlyColoursItHolds) {
    // A colour is listed once however many cards carry it, and the wild card's 4 is left out.
    EXPECT_EQ(TableRules::ColoursHeld({F("0_0"), F("5_0"), F("13_4"), F("3_2"), F("9_0")}), (std::vector<int>{0, 2}));
    EXPECT_TRUE(TableRules::ColoursHeld({F("13_4"), F("14_4")}).empty());
    EXPECT_TRUE(TableRules::ColoursHeld({}).empty());
}

// The deck dealt in blocks of seven from its build order, with seat 1 to play first.
TableRules::Deal GoodDeal() {
    TableRules::Deal d;
    d.counter = 4445;
    V deck = TableRules::Deck();
    for (int s = 0; s < 4; ++s) d.hands[s].assign(deck.begin() + 7 * s, deck.begin() + 7 * (s + 1));
    // Four hands of seven take 28 of the 108 cards, which leaves the 80 the check expects in the
    // pile.
    d.pile.assign(deck.begin() + 28, deck.end());
    return d;
}

TEST(TableRules, AReceivedDealIsCheckedBeforeItIsTaken) {
    EXPECT_EQ(TableRules::CheckDeal(GoodDeal(), 4, 7), "");
    struct Case {
        const char* what;
        std::function<void(TableRules::Deal&)> spoil;
        int seats;
        const char* says;
    };
    // Rows that replace one card keep the hand and pile sizes right, so the card itself is what is
    // wrong. The short hand moves its card to the pile instead of dropping it, so the deal still
    // holds the whole deck.
    const Case cases[] = {
        {"a value above 14", [](auto& d) { d.pile[0] = "15_0"; }, 4, "\"15_0\", which is no card"},
        {"a number with the wild colour", [](auto& d) { d.hands[2][3] = "7_4"; }, 4, "seat 2 holds \"7_4\""},
        {"a leading zero", [](auto& d) { d.hands[0][1] = "01_0"; }, 4, "\"01_0\", which is no card"},
        {"no card id at all", [](auto& d) { d.pile.back() = "Plus4"; }, 4, "\"Plus4\", which is no card"},
        {"a short hand", [](auto& d) { d.pile.push_back(d.hands[3].back()), d.hands[3].pop_back(); }, 4,
         "seat 3 holds 6 cards, not 7"},
        {"a short draw pile", [](auto& d) { d.pile.pop_back(); }, 4, "draw pile holds 79 cards, not 80"},
        {"a card more often than the deck holds it", [](auto& d) { d.pile[5] = "0_0"; }, 4,
         "\"0_0\" is dealt more often than the deck holds it (1)"},
        {"a fifth wild card", [](auto& d) { d.pile[0] = "13_4"; }, 4, "\"13_4\" is dealt more often"},
        {"a counter past the seats", [](auto& d) { d.counter = 4448; }, 4, "counter 4448 is not 4444 to 4447"},
        {"a counter of another seat count", [](auto& d) { d.counter = 4445; }, 3, "counter 4445 is not 3333 to 3335"},
        {"a counter that would overflow", [](auto& d) { d.counter = INT_MAX; }, 4, "is not 4444 to 4447"},
        {"a negative counter", [](auto& d) { d.counter = -4445; }, 4, "is not 4444 to 4447"},
        {"a table of five", [](auto&) {}, 5, "5 seats"},
    };
    for (const Case& c : cases) {
        TableRules::Deal d = GoodDeal();
        // GoodDeal counts for four seats, so three need a counter of their own. It is set before
        // spoil runs, which lets a row's own counter, such as 4445, have the last word.
        if (c.seats == 3) d.counter = 3333;
        c.spoil(d);
        const std::string wrong = TableRules::CheckDeal(d, c.seats, 7);
        // An accepted deal returns an empty string, which contains none of the expected texts, so
        // a fault that goes unnoticed fails here as well.
        EXPECT_NE(wrong.find(c.says), std::string::npos) << c.what << ": " << wrong;
    }
    TableRules::Deal three = GoodDeal();
    three.counter = 3335;
    EXPECT_EQ(TableRules::CheckDeal(three, 3, 7), "") << "all four hands are dealt whatever the seat count";
}

}  // namespace
}  // namespace vex
