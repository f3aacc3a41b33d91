// The table's rules with no engine: a state in, a move, the state out (or the refusal and the
// state unchanged). States are written as text: "seats=4 turn=4444 top=7_1 h0=7_3,8_2 pile=1_0".
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "rules/CardKinds.h"
#include "rules/Rules.h"
#include "rules/TableRules.h"

namespace {

using namespace vex::rules;

// Checks the table rules by turning short texts into states, applying a move and comparing the
// outcome. StateOf builds a state with the help of CardsOf and PhaseOf, Rules::Apply gives back a
// new state with its events or a refusal, and Show renders states for comparison. The kCases table
// covers single moves this way; later tests look at scores, event order, deals, the deck and card
// texts, and the last one plays seeded matches to their end. Apply leaves its input alone, while
// ApplyInPlace changes the state it is given and Settle then runs the steps the table owes.
std::vector<Card> CardsOf(const std::string& list) {
    std::vector<Card> out;
    std::stringstream in(list);
    std::string id;
    while (std::getline(in, id, ',')) {
        Card c;
        EXPECT_TRUE(Card::Parse(id, c)) << id;
        out.push_back(c);
    }
    return out;
}

// Inverts Rules::PhaseName by trying the listed phases in turn. An unknown name marks the test
// failed but does not stop it, so Turn is returned to let the caller go on.
Phase PhaseOf(const std::string& name) {
    for (Phase p : {Phase::Dealing, Phase::Turn, Phase::Drawn, Phase::Colour, Phase::Kept, Phase::Owed, Phase::Ended})
        if (name == Rules::PhaseName(p)) return p;
    ADD_FAILURE() << "no phase " << name;
    return Phase::Turn;
}

// Keys: seats turn dir colour top h0..h3 pile used phase drew owed (pass1, pass2, reverse, penalty<seat>x<n>,
// forced<seat>, joined by '+'). Unnamed fields keep a dealt table's defaults: counter 4444, phase turn,
// one card "1_3" in every hand.
TableState StateOf(const std::string& text) {
    // Four hands exist whatever `seats` says: that key changes just the number of seats in play,
    // so h3 can be filled at a table for three to show that it is left out.
    TableState s = Rules::NewTable(4);
    s.phase = Phase::Turn;
    s.counter = 4444;
    // An empty hand would end the match at the next turn change, so each seat starts with a card.
    // Writing "h0=" empties a hand on purpose: CardsOf reads no id from an empty text and returns
    // no cards.
    for (auto& hand : s.hands) hand = CardsOf("1_3");
    std::stringstream in(text);
    std::string token;
    while (in >> token) {
        const auto eq = token.find('=');
        const std::string key = token.substr(0, eq), value = token.substr(eq + 1);
        if (key == "seats")
            s.seats = std::stoi(value);
        else if (key == "turn")
            s.counter = std::stoi(value);
        else if (key == "dir")
            s.direction = std::stoi(value);
        else if (key == "colour")
            s.chosenColour = std::stoi(value);
        else if (key == "top")
            s.hasTop = Card::Parse(value, s.top);
        else if (key.size() == 2 && key[0] == 'h')
            s.hands[static_cast<size_t>(key[1] - '0')] = CardsOf(value);
        else if (key == "pile")
            s.pile = CardsOf(value);
        else if (key == "used")
            s.used = CardsOf(value);
        else if (key == "phase")
            s.phase = PhaseOf(value);
        else if (key == "drew")
            s.drewByChoice = value == "1";
        else if (key == "owed") {
            std::stringstream steps(value);
            std::string step;
            // Steps keep the order they are written in, which is the order the table takes them.
            // "penalty1x2+pass2" gives a PenaltyDraw for seat 1 (character 7) of 2 cards
            // (character 9), then a PassTurn by 2. Seats and penalty amounts are read as one
            // digit.
            while (std::getline(steps, step, '+')) {
                OwedStep o;
                if (step.rfind("pass", 0) == 0)
                    o = {OwedStep::Kind::PassTurn, 0, static_cast<std::int8_t>(std::stoi(step.substr(4)))};
                else if (step == "reverse")
                    o = {OwedStep::Kind::Reverse, 0, 1};
                else if (step.rfind("penalty", 0) == 0)
                    o = {OwedStep::Kind::PenaltyDraw, static_cast<std::int8_t>(step[7] - '0'),
                         static_cast<std::int8_t>(step[9] - '0')};
                else if (step.rfind("forced", 0) == 0)
                    o = {OwedStep::Kind::ForcedDraw, static_cast<std::int8_t>(step[6] - '0'), 1};
                else
                    ADD_FAILURE() << "no step " << step;
                s.owed[static_cast<size_t>(s.owedCount++)] = o;
            }
            // Owing steps implies the phase, so a case need not write it; a `phase` key after
            // `owed` would replace it.
            s.phase = Phase::Owed;
        } else
            ADD_FAILURE() << "no key " << key;
    }
    return s;
}

// Adds the phase, the draw flag and the owed steps to Rules::Text, so that a mismatch in them
// shows as a difference in text. An owed step prints as kind/seat/amount, the kind as its enum
// number. The revision must stay out of the text: a state after a move and one freshly built by
// StateOf would otherwise differ.
std::string Show(const TableState& s) {
    std::string out = Rules::Text(s) + "phase=" + Rules::PhaseName(s.phase) + " drew=" + (s.drewByChoice ? "1" : "0");
    for (int i = 0; i < s.owedCount; ++i)
        out += " owed" + std::to_string(static_cast<int>(s.owed[static_cast<size_t>(i)].kind)) + "/" +
               std::to_string(s.owed[static_cast<size_t>(i)].seat) + "/" +
               std::to_string(s.owed[static_cast<size_t>(i)].amount);
    return out;
}

// One row is a single call of Rules::Apply. A row with `refusal` expects the move to be turned
// down, one with `after` expects it to succeed, and one with neither is passed over by the loop.
// `before` and `after` both go through StateOf, so a field left out of both, such as the counter,
// is expected to stay at its default.
struct MoveCase {
    const char* name;
    const char* before;
    TableMove move;
    // Where a played card goes depends on the pile. With 11 cards on it, the played 7_3 goes to
    // `used`. With 1_0,2_0 on it and 2_2,7_1 used, the discards and then the 7_3 go to its end,
    // giving 1_0,2_0,2_2,7_1,7_3, and `used` is emptied. Draws take from the front, so the order
    // written here is the draw order.
    const char* after;    // the state after the move, or null when it is refused
    const char* refusal;  // a part of the reason
};

// Four hands: the fixture's players hold a few cards; seat 0 to play at counter 4444.
const MoveCase kCases[] = {
    // ---- play
    {"a matching number card goes on the pile and the turn is owed",
     "top=7_1 h0=7_3,8_2 h1=1_1 pile=1_0,2_0,3_0,4_0,5_0,6_0,7_0,8_0,9_0,0_0,1_2", PlayMove{0, 0},
     "top=7_3 h0=8_2 h1=1_1 used=7_3 pile=1_0,2_0,3_0,4_0,5_0,6_0,7_0,8_0,9_0,0_0,1_2 owed=pass1", nullptr},
    {"a play of ten or fewer left on the pile takes back the discard list",
     "top=7_1 h0=7_3 h1=1_1 used=2_2,7_1 pile=1_0,2_0", PlayMove{0, 0},
     "top=7_3 h0= h1=1_1 pile=1_0,2_0,2_2,7_1,7_3 owed=pass1", nullptr},
    {"a wild card waits for its colour", "top=7_1 h0=13_4,8_2 h1=1_1 pile=1_0", PlayMove{0, 0},
     "top=13_4 h0=8_2 h1=1_1 pile=1_0,13_4 phase=colour", nullptr},
    {"a block skips the next seat", "top=7_1 h0=10_1 h1=1_1 pile=1_0", PlayMove{0, 0},
     "top=10_1 h0= h1=1_1 pile=1_0,10_1 owed=pass2", nullptr},
    {"a swap turns the direction, then passes", "top=7_1 h0=11_1 h1=1_1 pile=1_0", PlayMove{0, 0},
     "top=11_1 h0= h1=1_1 pile=1_0,11_1 owed=reverse+pass1", nullptr},
    {"a plus two makes the next seat draw two, then skips it", "turn=4445 dir=-1 top=7_1 h1=12_1,3_3 pile=1_0",
     PlayMove{1, 0}, "turn=4445 dir=-1 top=12_1 h1=3_3 pile=1_0,12_1 owed=penalty0x2+pass2", nullptr},
    {"after a draw only the drawn card may be played", "top=7_1 h0=7_3,7_2 pile=1_0 phase=drawn", PlayMove{0, 0},
     nullptr, "only the drawn card"},
    {"the drawn card may be played", "top=7_1 h0=5_3,7_2 pile=1_0 phase=drawn drew=1", PlayMove{0, 1},
     "top=7_2 h0=5_3 pile=1_0,7_2 owed=pass1 drew=1", nullptr},
    {"a card of another seat than the turn's", "top=7_1 h0=7_3 h1=7_2 pile=1_0", PlayMove{1, 0}, nullptr,
     "does not hold the turn"},
    {"a card the matching rule refuses", "top=7_1 h0=8_2 pile=1_0", PlayMove{0, 0}, nullptr, "may not be played"},
    {"on a wild card only the named colour", "top=13_4 colour=2 h0=5_1,5_2 pile=1_0", PlayMove{0, 0}, nullptr,
     "may not be played"},
    {"a hand index the seat does not hold", "top=7_1 h0=7_3 pile=1_0", PlayMove{0, 1}, nullptr,
     "holds no card at hand index 1"},
    {"no play while a colour is owed", "top=13_4 h0=7_3 pile=1_0 phase=colour", PlayMove{0, 0}, nullptr,
     "waits for a colour"},
    {"no play while the table's own steps are due", "top=7_1 h0=7_3 pile=1_0 owed=pass1", PlayMove{0, 0}, nullptr,
     "steps of its own"},
    // ---- chosen draw
    {"a chosen draw of a playable card offers it", "top=7_1 h0=1_2 pile=7_0,2_0", DrawMove{0},
     "top=7_1 h0=1_2,7_0 pile=2_0 phase=drawn drew=1", nullptr},
    {"a chosen draw of an unplayable card passes the turn", "top=7_1 h0=7_2 pile=2_0,3_0", DrawMove{0},
     "top=7_1 h0=7_2,2_0 pile=3_0 owed=pass1 drew=1", nullptr},
    {"an empty pile takes back the discard list before a draw", "top=7_1 h0=7_2 used=5_1,6_1", DrawMove{0},
     "top=7_1 h0=7_2,5_1 pile=6_1 phase=drawn drew=1", nullptr},
    {"after a forced draw one draw by choice", "top=7_1 h0=7_2 pile=3_1 phase=drawn", DrawMove{0},
     "top=7_1 h0=7_2,3_1 phase=drawn drew=1", nullptr},
    {"a second draw by choice in one turn", "top=7_1 h0=7_2 pile=3_1 phase=drawn drew=1", DrawMove{0}, nullptr,
     "already drew by choice"},
    {"a draw out of turn", "top=7_1 h1=7_2 pile=3_1", DrawMove{1}, nullptr, "does not hold the turn"},
    // ---- keep and the master's turn change
    {"a keep after a draw", "top=7_1 h0=7_2 pile=3_1 phase=drawn", KeepMove{0}, "top=7_1 h0=7_2 pile=3_1 phase=kept",
     nullptr},
    {"a keep without a draw", "top=7_1 h0=7_2 pile=3_1", KeepMove{0}, nullptr, "waits for a play or a draw"},
    {"a keep of another seat", "top=7_1 h0=7_2 pile=3_1 phase=drawn", KeepMove{2}, nullptr, "does not hold the turn"},
    {"the turn change after a keep", "top=7_1 h0=7_2 h1=7_0 pile=3_1 phase=kept", NextTurnMove{1},
     "turn=4445 top=7_1 h0=7_2 h1=7_0 pile=3_1", nullptr},
    {"a turn change nobody kept for", "top=7_1 h0=7_2 h1=7_0 pile=3_1", NextTurnMove{1}, nullptr,
     "not a move of this moment"},
    {"a turn change by two after a keep", "top=7_1 h0=7_2 h1=7_0 pile=3_1 phase=kept", NextTurnMove{2}, nullptr,
     "by one seat, not 2"},
    // ---- colour
    {"a colour after a four-colour card", "top=13_4 h0=7_2 h1=7_0 pile=3_1 phase=colour", ChooseColourMove{0, 2},
     "top=13_4 colour=2 h0=7_2 h1=7_0 pile=3_1 owed=pass1", nullptr},
    {"a colour after a plus four, then its penalty", "top=14_4 h0=7_2 h1=7_0 pile=3_1 phase=colour",
     ChooseColourMove{0, 3}, "top=14_4 colour=3 h0=7_2 h1=7_0 pile=3_1 owed=penalty1x4+pass2", nullptr},
    {"a colour outside 0 to 3", "top=13_4 h0=7_2 pile=3_1 phase=colour", ChooseColourMove{0, 4}, nullptr,
     "not a colour of the deck"},
    {"a colour of another seat", "top=13_4 h0=7_2 pile=3_1 phase=colour", ChooseColourMove{1, 1}, nullptr,
     "does not hold the turn"},
    {"a colour nobody was asked for", "top=7_1 h0=7_2 pile=3_1", ChooseColourMove{0, 1}, nullptr,
     "not a move of this moment"},
    // ---- the table's own steps
    {"the turn passes to a seat that can play", "top=7_1 h0=7_2 h1=7_0 pile=3_1 owed=pass1", PassTurnMove{1},
     "turn=4445 top=7_1 h0=7_2 h1=7_0 pile=3_1", nullptr},
    {"the turn passes backwards", "dir=-1 top=7_1 h0=7_2 h3=7_0 pile=3_1 owed=pass1", PassTurnMove{1},
     "dir=-1 turn=4443 top=7_1 h0=7_2 h3=7_0 pile=3_1", nullptr},
    {"a seat that cannot play owes a forced draw", "top=7_1 h0=7_2 h1=2_0 pile=3_1 owed=pass1", PassTurnMove{1},
     "turn=4445 top=7_1 h0=7_2 h1=2_0 pile=3_1 owed=forced1", nullptr},
    {"a turn change that finds an empty hand ends the match",
     "seats=3 turn=3333 top=7_1 h0= h1=14_4,2_0 h2=9_0 h3=5_3 pile=3_1 owed=pass1", PassTurnMove{1}, nullptr,
     nullptr},  // checked apart: scores
    {"a turn change by a number not owed", "top=7_1 h0=7_2 h1=7_0 pile=3_1 owed=pass2", PassTurnMove{1}, nullptr,
     "passes by 2 seats here"},
    {"a turn change nothing owes", "top=7_1 h0=7_2 h1=7_0 pile=3_1", PassTurnMove{1}, nullptr,
     "not a move of this moment"},
    {"a reversal", "top=11_1 h0=7_2 pile=3_1 owed=reverse+pass1", ReverseMove{},
     "dir=-1 top=11_1 h0=7_2 pile=3_1 owed=pass1", nullptr},
    {"a penalty draw takes from the top of the pile", "top=12_1 h1=5_3 pile=3_1,4_1,5_1 owed=penalty1x2+pass2",
     PenaltyDrawMove{1, 2}, "top=12_1 h1=5_3,3_1,4_1 pile=5_1 owed=pass2", nullptr},
    {"a penalty draw from a pile that runs out", "top=12_1 h1=5_3 pile=3_1 owed=penalty1x2+pass2",
     PenaltyDrawMove{1, 2}, "top=12_1 h1=5_3,3_1 owed=pass2", nullptr},
    {"a penalty draw for the wrong seat", "top=12_1 pile=3_1 owed=penalty1x2+pass2", PenaltyDrawMove{2, 2}, nullptr,
     "seat 1 takes 2 cards here"},
    {"a forced draw of a playable card offers it", "top=7_1 h0=2_2 pile=3_1 owed=forced0", ForcedDrawMove{0},
     "top=7_1 h0=2_2,3_1 phase=drawn", nullptr},
    {"a forced draw of an unplayable card passes", "top=7_1 h0=2_2 pile=3_3 owed=forced0", ForcedDrawMove{0},
     "top=7_1 h0=2_2,3_3 owed=pass1", nullptr},
    {"a forced draw nothing owes", "top=7_1 h0=2_2 pile=3_3", ForcedDrawMove{0}, nullptr, "not a move of this moment"},
};

// The seat to play is the counter modulo the seats, and a pass moves the counter by the owed
// number in the table's direction. From 4444 with four seats, pass1 gives 4445 and seat 1; with
// dir=-1 it gives 4443 and seat 3.
TEST(Rules, EveryMoveFromAStateGivesTheNextStateOrARefusalThatLeavesItAlone) {
    for (const MoveCase& c : kCases) {
        if (!c.after && !c.refusal) continue;
        SCOPED_TRACE(c.name);
        const TableState before = StateOf(c.before);
        const Rules::Result r = Rules::Apply(before, c.move);
        if (c.refusal) {
            EXPECT_FALSE(r.ok());
            EXPECT_NE(r.refusal.find(c.refusal), std::string::npos) << r.refusal;
            EXPECT_TRUE(r.state == before);
            EXPECT_EQ(r.state.revision, before.revision) << "a refused move is no change";
            EXPECT_TRUE(r.events.empty());
        } else {
            EXPECT_TRUE(r.ok()) << r.refusal;
            EXPECT_EQ(Show(r.state), Show(StateOf(c.after)));
            EXPECT_EQ(r.state.revision, before.revision + 1) << "readers keyed on the revision must look again";
        }
    }
}

TEST(Rules, TheMatchEndsAtTheTurnChangeThatFindsAnEmptyHandWithThePointsLeftInTheHands) {
    // Seat 3 does not play with three seats: its hand is never counted.
    const TableState before =
        StateOf("seats=3 turn=3333 top=7_1 h0= h1=14_4,2_0 h2=9_0,10_2 h3=5_3 pile=3_1 owed=pass1");
    const Rules::Result r = Rules::Apply(before, PassTurnMove{1});
    ASSERT_TRUE(r.ok()) << r.refusal;
    EXPECT_EQ(r.state.phase, Phase::Ended);
    // Seat 0 has no cards and scores 0, seat 1 holds 14 + 2 = 16 and seat 2 holds 9 + 10 = 19. The
    // 5_3 in h3 adds nothing.
    EXPECT_EQ(r.state.scores, (std::array<int, 4>{0, 16, 19, 0}));
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.back().kind, TableEvent::Kind::MatchEnded);
    EXPECT_EQ(r.events.back().scores, r.state.scores);
    EXPECT_FALSE(Rules::Apply(r.state, PlayMove{1, 0}).ok());
}

TEST(Rules, AMoveReportsWhatItMovedInOrder) {
    // A play that refills the pile: the card leaves the hand, then the discard list goes under the pile.
    const Rules::Result r = Rules::Apply(StateOf("top=7_1 h0=8_2,7_3 used=2_2 pile=1_0"), PlayMove{0, 1});
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].kind, TableEvent::Kind::CardPlayed);
    EXPECT_EQ(r.events[0].seat, 0);
    EXPECT_EQ(r.events[0].index, 1);
    EXPECT_EQ(r.events[0].card.Text(), "7_3");
    EXPECT_EQ(r.events[1].kind, TableEvent::Kind::PileRefilled);
    // The 2_2 discarded before and the 7_3 just played both go back to the pile: 2 cards.
    EXPECT_EQ(r.events[1].amount, 2);
    // Settling a plus two: the penalty in draw order, then the turn past the target.
    TableState s = StateOf("top=7_1 h0=12_1,1_1 h1=5_3 h2=1_1 pile=3_1,4_1,5_1,6_1,7_2,8_2,9_2,1_2,2_2,3_2,4_2,5_2");
    // ApplyInPlace returns the refusal text, empty when the move was taken. The null event list
    // drops the play's own events, so `events` below holds those of Settle alone.
    ASSERT_TRUE(Rules::ApplyInPlace(s, PlayMove{0, 0}, nullptr).empty());
    std::vector<TableEvent> events;
    // Settle runs the owed penalty and pass until a player has to decide. It would go on with a
    // forced draw if seat 2 could not play; its 1_1 matches the colour of 12_1, so it stops there.
    Rules::Settle(s, &events);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, TableEvent::Kind::CardDrawn);
    EXPECT_EQ(events[0].card.Text(), "3_1");
    EXPECT_EQ(events[1].card.Text(), "4_1");
    EXPECT_EQ(events[2].kind, TableEvent::Kind::PenaltyDrawn);
    EXPECT_EQ(events[2].amount, 2);
    EXPECT_EQ(events[3].kind, TableEvent::Kind::TurnPassed);
    // 4444 plus 2 is 4446, which is seat 2 of four: seat 1 drew and is skipped.
    EXPECT_EQ(events[3].seat, 2);
    EXPECT_EQ(s.phase, Phase::Turn);
}

TEST(Rules, TheDealMustHoldExactlyTheDeck) {
    const std::vector<Card> deck = Rules::Deck();
    ASSERT_EQ(deck.size(), 108u);
    // Cuts a card list into four hands of 7, cards 0 to 27, and a pile of the rest. All four hands
    // are filled even at a table for three, since the deal is checked against the whole deck.
    auto dealOf = [&](std::vector<Card> cards, int counter) {
        DealMove d;
        d.counter = counter;
        for (size_t seat = 0; seat < 4; ++seat)
            d.hands[seat].assign(cards.begin() + static_cast<long>(seat * 7),
                                 cards.begin() + static_cast<long>(seat * 7 + 7));
        d.pile.assign(cards.begin() + 28, cards.end());
        return d;
    };
    const Rules::Result good = Rules::Apply(Rules::NewTable(3), dealOf(deck, 3334));
    ASSERT_TRUE(good.ok()) << good.refusal;
    EXPECT_EQ(good.state.phase, Phase::Turn);
    // 3334 is 3 * 1111 + 1, so seat 1 begins.
    EXPECT_EQ(good.state.SeatToPlay(), 1);
    EXPECT_EQ(good.state.pile.size(), 80u);
    std::vector<Card> stacked = deck;
    stacked[0] = stacked[4];  // a card twice, another missing
    // The rows are a counter meant for four seats at a table for three, a doubled card, a second
    // deal on a table already dealt, and a preset whose counter is 0. The last also has the
    // doubled card, which a preset may have, so its counter is what must be named.
    struct Bad {
        TableState table;
        DealMove deal;
        const char* refusal;
    } bad[] = {
        {Rules::NewTable(3), dealOf(deck, 4444), "turn counter 4444"},
        {Rules::NewTable(4), dealOf(stacked, 4444), "more often than the deck holds it"},
        {good.state, dealOf(deck, 3334), "not a move of this moment"},
        {Rules::NewTable(4),
         [&] {
             DealMove d = dealOf(stacked, 0);
             d.preset = true;
             return d;
         }(),
         "positive turn counter"},
    };
    for (const Bad& b : bad) {
        const Rules::Result r = Rules::Apply(b.table, b.deal);
        // An accepted deal has an empty refusal, in which none of these texts is found, so it
        // fails here too.
        EXPECT_NE(r.refusal.find(b.refusal), std::string::npos) << r.refusal;
    }
    // A scene's preset pile (tests, demonstrations) is taken as it is: its cards need not be the deck.
    DealMove preset = dealOf(stacked, 4445);
    // The last hand drops to 6 cards and the table to 107, so a preset is held neither to the hand
    // size nor to the card total.
    preset.hands[3].pop_back();
    preset.preset = true;
    const Rules::Result rigged = Rules::Apply(Rules::NewTable(4), preset);
    ASSERT_TRUE(rigged.ok()) << rigged.refusal;
    EXPECT_EQ(rigged.state.hands[3].size(), 6u);
    EXPECT_EQ(rigged.state.SeatToPlay(), 1);
}

TEST(Rules, TheKindTableGivesTheDeckItsOrderCopiesAndPoints) {
    const std::vector<std::string> deck = vex::TableRules::Deck();
    ASSERT_EQ(deck.size(), 108u);
    // The checked positions fit four blocks of 27. The first runs 0_0 to 12_0, 13_4, 1_0 to 12_0,
    // 14_4; the next starts at index 27 with 0_1, and the fourth ends with 14_4.
    EXPECT_EQ(deck[0], "0_0");
    EXPECT_EQ(deck[13], "13_4");
    EXPECT_EQ(deck[14], "1_0");
    EXPECT_EQ(deck[26], "14_4");
    EXPECT_EQ(deck[27], "0_1");
    EXPECT_EQ(deck.back(), "14_4");
    int copies = 0, points = 0;
    for (const CardKind& k : CardKinds::All()) {
        // `copies` counts per colour for a coloured kind but in total for a wild one. The 0 has
        // one copy (4 cards), 1 to 12 have two (96), 13 and 14 have four (8): 108.
        copies += k.wild ? k.copies : 4 * k.copies;
        points += k.points;
    }
    EXPECT_EQ(copies, 108);
    EXPECT_EQ(points, 105);  // each kind counts its value
    EXPECT_EQ(vex::TableRules::LandingOf(12), Landing::Plus2);
    EXPECT_TRUE(vex::TableRules::IsWild(14));
    EXPECT_FALSE(vex::TableRules::IsWild(12));
}

// Cards come from peers and stored files as text: only the deck's own ids read as cards. Every
// short text over digits, signs, spaces and underscores is read as the deck's id check reads it.
TEST(Rules, ACardTextReadsOnlyWhenItIsTheDecksOwnId) {
    // Reference reading for Card::Parse. The id must parse, must be a card the deck has a copy of,
    // and must be spelled exactly as MakeCardId writes it, which turns away "007_1" even if the
    // parser takes it for 7_1. `out` is written only on success.
    auto deckId = [](std::string_view id, Card& out) {
        int v = -1, c = -1;
        if (!vex::TableRules::ParseCardId(id, v, c) || vex::TableRules::CopiesInDeck(v, c) == 0 ||
            vex::TableRules::MakeCardId(v, c) != id)
            return false;
        out.value = static_cast<std::uint8_t>(v);
        out.colour = static_cast<std::uint8_t>(c);
        return true;
    };
    const std::string alphabet = "01249_-+ ";
    // Several of these are beyond what `grow` makes, being longer than five characters or using a
    // digit outside the alphabet. 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits, so an
    // unchecked conversion would take it for 1_1.
    std::vector<std::string> texts = {
        "",      "13_4", "14_4",  "10_3", "0_0", "007_1", "1_00", "4294967297_1", "1_4294967296",
        "13_44", "99_1", "100_1", "1__1", "_",   "1_1_"};
    std::string t;
    // Adds the current text, then extends it by each of the 9 characters and takes the character
    // off again, so `t` is unchanged on return. Depth 5 gives 9 + 81 + 729 + 6561 + 59049 = 66429
    // texts. The empty one is skipped here and stands in the list above.
    std::function<void(size_t)> grow = [&](size_t left) {
        if (!t.empty()) texts.push_back(t);
        if (left == 0) return;
        for (char ch : alphabet) {
            t.push_back(ch);
            grow(left - 1);
            t.pop_back();
        }
    };
    grow(5);
    int cards = 0;
    for (const std::string& text : texts) {
        // 99 is no value or colour of the deck. Both cards start with it so that the comparison
        // below also shows that a refused text leaves the output untouched.
        Card got{99, 99}, want{99, 99};
        const bool read = Card::Parse(text, got);
        ASSERT_EQ(read, deckId(text, want)) << '"' << text << '"';
        if (read) ++cards;
        EXPECT_TRUE(got == want) << '"' << text << '"';
    }
    // The alphabet alone can spell 25 ids: the values 0, 1, 2, 4, 9, 10, 11 and 12 in the colours
    // 0 to 2, and 14_4.
    EXPECT_GT(cards, 20);  // the short ids of the deck are among them, not only refusals
}

// Random legal decisions from seeded deals until the match ends: the deck stays whole after every
// move, the table never waits for a decision nobody can make, and every match ends.
TEST(Rules, SeededMatchesOfLegalMovesKeepTheDeckWholeAndEnd) {
    for (int seats = 2; seats <= 4; ++seats) {
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE("seats " + std::to_string(seats) + " seed " + std::to_string(seed));
            // One generator gives the shuffle, the first seat and the choice of moves, so the
            // seats and seed in the trace are enough to replay a failing match with the same
            // standard library.
            std::mt19937 random(seed);
            std::vector<Card> deck = Rules::Deck();
            std::shuffle(deck.begin(), deck.end(), random);
            DealMove deal;
            // For 3 seats this is 3333, 3334 or 3335, so the random remainder 0, 1 or 2 is the
            // first seat.
            deal.counter = seats * 1111 + static_cast<int>(random() % static_cast<unsigned>(seats));
            for (size_t s = 0; s < 4; ++s)
                deal.hands[s].assign(deck.begin() + static_cast<long>(7 * s),
                                     deck.begin() + static_cast<long>(7 * s + 7));
            deal.pile.assign(deck.begin() + 28, deck.end());
            TableState state = Rules::NewTable(seats);
            ASSERT_TRUE(Rules::ApplyInPlace(state, deal, nullptr).empty());
            int moves = 0;
            // The limit keeps a match that does not end from hanging the test; the phase check
            // after the loop then fails.
            while (state.phase != Phase::Ended && moves < 5000) {
                const int seat = state.SeatToPlay();
                // Candidate decisions are gathered without regard to the phase, and those that
                // Apply refuses are then erased. Apply returns its own state, so trying a move
                // does not disturb `state`.
                std::vector<TableMove> legal;
                for (int i = 0; i < static_cast<int>(state.hands[static_cast<size_t>(seat)].size()); ++i)
                    legal.push_back(PlayMove{seat, i});
                legal.push_back(DrawMove{seat});
                legal.push_back(KeepMove{seat});
                legal.push_back(NextTurnMove{1});
                for (int c = 0; c < 4; ++c) legal.push_back(ChooseColourMove{seat, c});
                std::erase_if(legal, [&](const TableMove& m) { return !Rules::Apply(state, m).ok(); });
                ASSERT_FALSE(legal.empty()) << Show(state);
                ASSERT_TRUE(Rules::ApplyInPlace(state, legal[random() % legal.size()], nullptr).empty());
                // Without this the table would stay in the owed phase after, say, a number card,
                // where no decision is legal, and the next round would find `legal` empty.
                Rules::Settle(state, nullptr);
                ++moves;
                // All four hands are counted even with two seats, since the cards dealt to the
                // idle seats stay there: right after the deal it is 80 + 0 + 28 = 108.
                size_t cards = state.pile.size() + state.used.size();
                for (const auto& hand : state.hands) cards += hand.size();
                ASSERT_EQ(cards, 108u) << Show(state);
            }
            EXPECT_EQ(state.phase, Phase::Ended);
        }
    }
}

}  // namespace
