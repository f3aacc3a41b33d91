/*
 * Tests the end of a match: the points, the ranking, the end panel and the league results kept in
 * the preferences. Most tests describe the hands in an EndSetup, let Ended build the table and
 * show the panel, and read the rows back with ReadRow. Points are the cards left in a hand, each
 * counted by the number before the underscore of its id, and the lowest total ranks first. One
 * test plays a match to its last card instead, to check when it is declared over.
 */
#include <gtest/gtest.h>

#include "cards/TableFixture.h"
#include "platform/CanvasGroup.h"
#include "platform/Gradient.h"
#include "platform/Image.h"
#include "platform/Text.h"

namespace vex::test {
namespace {

using V = std::vector<std::string>;

struct Row {
    std::string name, icon, points;
    bool highlighted;
};

// Reaches name, icon and points by child index, so a change to the layout of the panel must be
// followed here. The row and its components have to exist, but the row may be inactive. The
// highlight is recognised by the top colour of the gradient alone.
Row ReadRow(GameplayManager& gm, int i) {
    GameObject* row = gm.endGameUI->GetChild(2)->GetChild(i);
    Row r;
    r.name = row->GetChild(1)->GetChild(0)->GetChild(0)->GetComponent<Text>()->text;
    r.icon = row->GetChild(1)->GetChild(0)->GetChild(1)->GetComponent<Image>()->sprite;
    r.points = row->GetChild(2)->GetChild(0)->GetChild(0)->GetComponent<Text>()->text;
    r.highlighted = row->GetChild(1)->GetChild(1)->GetComponent<Gradient>()->colorTop == gm.highlightGradient.colorTop;
    return r;
}

struct EndSetup {
    int seats = 4;
    int typeGame = StoredKeys::QuickMatch;
    bool isTestWin = false;
    std::vector<V> hands;
    int round = 0;
};

// Lets the table run for 12 seconds, calls ShowEndGame, and runs another 3.5 so that the panel is
// fully shown when the caller reads it. The match is not played out: the ranking comes from the
// hands as they were dealt.
std::unique_ptr<Table> Ended(const EndSetup& e) {
    TableSetup s;
    s.maxPlayer = e.seats;
    s.typeGame = e.typeGame;
    s.isBot = false;
    s.isTestWin = e.isTestWin;
    s.pile = Table::Pile(e.hands, Table::Repeat("9_2", 20));
    // The lambda refers to e, so it must run before Ended returns. Position 1 gets -1 for the
    // player and the others get 12, 11 and 13, which are the flags that the league test expects at
    // seats 1, 2 and 3.
    s.prefs = [&](PreferenceStore& p) {
        p.SetInt(StoredKeys::CurRoundLeague, e.round);
        const int pos[4] = {2, 0, 1, 3};  // the player sits at position 1
        for (int q = 0; q < 4; ++q) p.SetInt(StoredKeys::CountryInRound(e.round, q), q == 1 ? -1 : pos[q] + 10);
    };
    s.extra = [](Engine& en) {
        auto* store = en.CreateObject("DatabaseCountry")->AddComponent<DatabaseCountry>();
        for (int i = 0; i < 15; ++i) store->listIconCountry.push_back("flag-" + std::to_string(i));
        store->listNameCountry.resize(15, "Country");
    };
    auto t = std::make_unique<Table>(s);
    t->Run(12);
    t->gm().ShowEndGame();
    t->Run(3.5);
    return t;
}

TEST(Results, SeatsAreRankedByPointsStablyAndTheHandsRevealed) {
    EndSetup e;
    e.hands = {Table::Repeat("2_1", 7), Table::Repeat("0_0", 7), {"13_4"}, Table::Repeat("0_3", 7)};
    e.hands[2].resize(7, "0_2");  // a FourColor and six zeros: 13 points
    auto t = Ended(e);
    auto& gm = t->gm();
    // Seven times 2_1 is 14, and the FourColor 13_4 counts 13. Seats 1 and 3 tie at 0 and keep
    // their seat order, so the rows read 0, 0, 13, 14 with the local seat last.
    EXPECT_EQ(gm.scorePlayer1, 14);
    EXPECT_EQ(gm.scorePlayer2, 0);
    EXPECT_EQ(gm.scorePlayer3, 13);
    EXPECT_EQ(gm.scorePlayer4, 0);
    const Row want[4] = {{"MONKEY", "icon-seat-1", "0", false},
                         {"HORSE", "icon-seat-3", "0", false},
                         {"TIGER", "icon-seat-2", "13", false},
                         {"DRAGON", "icon-my-logo", "14", true}};
    for (int i = 0; i < 4; ++i) {
        Row r = ReadRow(gm, i);
        EXPECT_EQ(r.name, want[i].name) << "row " << i;
        EXPECT_EQ(r.icon, want[i].icon) << "row " << i;
        EXPECT_EQ(r.points, want[i].points) << "row " << i;
        EXPECT_EQ(r.highlighted, want[i].highlighted) << "row " << i;
    }
    for (int seat = 1; seat < 4; ++seat)
        for (auto& c : gm.CardListOf(seat)) EXPECT_NE(c->typeCard, Card::TypeCard::None) << "revealed";
    EXPECT_TRUE(gm.endGameUI->activeSelf());
    EXPECT_NEAR(gm.endGameUI->GetComponent<CanvasGroup>()->alpha, 1.0f, 1e-6);
    EXPECT_FALSE(gm.endGameUI->GetChild(3)->activeSelf()) << "no rating offline";
    EXPECT_EQ(gm.endGameUI->GetChild(1)->GetComponent<Text>()->text, "YOU LOSE");
}

TEST(Results, RowsFollowTheSeatCountAndTheTestSwitch) {
    EndSetup e;
    e.seats = 2;
    e.isTestWin = true;
    e.hands = {Table::Repeat("9_1", 7), Table::Repeat("1_0", 7)};
    auto t = Ended(e);
    auto& gm = t->gm();
    GameObject* ranking = gm.endGameUI->GetChild(2);
    EXPECT_TRUE(ranking->GetChild(1)->activeSelf());
    EXPECT_FALSE(ranking->GetChild(2)->activeSelf());
    EXPECT_FALSE(ranking->GetChild(3)->activeSelf());
    Row first = ReadRow(gm, 0);
    EXPECT_EQ(first.name, "DRAGON");
    // The test switch gives the local seat -1 in place of the 63 points in its hand, which sorts
    // it before the 7 of the other seat.
    EXPECT_EQ(first.points, "-1");
    EXPECT_EQ(ReadRow(gm, 1).points, "7");
}

TEST(Results, LeagueRoundIsRecordedWithTheQualifyingPlace) {
    struct Case {
        int round;
        int place;  // of the local seat
        const char* win;
    };
    // Three places qualify from round 0, two from round 2 and only the first from round 4. The
    // round is recorded as complete in each case, while the win is either OK or empty.
    const Case cases[] = {{0, 3, "OK"}, {2, 3, ""}, {2, 2, "OK"}, {4, 2, ""}, {4, 1, "OK"}};
    for (const Case& c : cases) {
        EndSetup e;
        e.typeGame = StoredKeys::League;
        e.round = c.round;
        // Seats 1, 2, 3 hold 7, 14 and 21 points; the local seat lands on the wanted place.
        V local = c.place == 1   ? Table::Repeat("0_1", 7)                             // 0 points
                  : c.place == 2 ? V{"1_1", "1_1", "1_1", "1_1", "2_1", "2_1", "2_1"}  // 10
                                 : Table::Repeat("3_1", 7);  // 21: level with seat 3, and before it
        e.hands = {local, Table::Repeat("1_0", 7), Table::Repeat("2_0", 7), Table::Repeat("3_0", 7)};
        auto t = Ended(e);
        auto& prefs = t->host().preferences();
        EXPECT_EQ(prefs.GetString(StoredKeys::IsCompleteRound(c.round)), "OK");
        EXPECT_EQ(prefs.GetString(StoredKeys::IsWinRound(c.round)), c.win)
            << "round " << c.round << " place " << c.place;
        // The countries of the round go to seats 1, 2, 3 in position order; the player keeps its emblem.
        auto& gm = t->gm();
        for (int i = 0; i < 4; ++i) {
            Row r = ReadRow(gm, i);
            if (r.name == "DRAGON") {
                EXPECT_EQ(r.icon, "icon-my-logo");
            }
            if (r.name == "MONKEY") {
                EXPECT_EQ(r.icon, "flag-12");
            }
            if (r.name == "TIGER") {
                EXPECT_EQ(r.icon, "flag-11");
            }
            if (r.name == "HORSE") {
                EXPECT_EQ(r.icon, "flag-13");
            }
            if (r.name == "DRAGON") {
                EXPECT_EQ(i + 1, c.place);
            }
        }
    }
}

// Two seats; the computer seat holds seven Blocks and plays first: each Block gives it the turn
// again, and the turn change after the last one ends the match.
TEST(Results, TheTurnChangeAfterTheLastCardEndsTheMatch) {
    auto t = Table::TwoSeats(Table::Repeat("4_2", 7), Table::Repeat("10_0", 7), Table::Repeat("9_2", 30), 1);
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    int lastCounter = 0;
    double lastChange = -1;
    bool alwaysSeat1 = true;
    // The predicate also watches the match: it notes the time of each turn change and checks which
    // seat follows. Because lastCounter starts at 0, the first call records the opening counter.
    // The end flag must then come 0.1 seconds after the last change.
    ASSERT_TRUE(t->RunUntil(
        [&] {
            if (gm.idTurnPlayer != lastCounter) {
                lastCounter = gm.idTurnPlayer;
                lastChange = t->now();
                if (gm.SeatToPlay() != 1) alwaysSeat1 = false;
            }
            return gm.isEndGameFullPlayer;
        },
        200));
    EXPECT_TRUE(alwaysSeat1) << "with two seats a Block gives the turn back to its player";
    EXPECT_NEAR(t->now() - lastChange, 0.1, 1e-6);
    EXPECT_TRUE(gm.listCardPlayer2.empty());
    EXPECT_EQ(gm.listCardPlayer1.size(), 7u);
    // Seven Blocks move the counter two steps each: 2223 + 14 = 2237, which is still odd and so
    // still seat 1.
    EXPECT_EQ(gm.idTurnPlayer, 2223 + 7 * 2);
    gm.ShowEndGame();
    t->Run(3.5);
    EXPECT_EQ(ReadRow(gm, 0).name, "MONKEY");
    EXPECT_EQ(ReadRow(gm, 0).points, "0");
    EXPECT_EQ(ReadRow(gm, 1).points, "28");
}

TEST(Results, TheTitleSaysWhetherThePlayerWonAndConfettiFallsOnlyForAWin) {
    struct Case {
        const char* what;
        int typeGame;
        std::vector<V> hands;
        const char* title;
        bool confetti;
    };
    // A quick match is won by the first place only: 35 points against 0 is second and loses. In
    // league round 0 the totals 56, 0, 63 and 7 put the player third, which still qualifies and so
    // counts as a win.
    const Case cases[] = {
        {"first",
         StoredKeys::QuickMatch,
         {Table::Repeat("0_1", 7), Table::Repeat("9_0", 7), Table::Repeat("8_2", 7)},
         "YOU WIN!",
         true},
        {"second",
         StoredKeys::QuickMatch,
         {Table::Repeat("5_1", 7), Table::Repeat("0_0", 7), Table::Repeat("8_2", 7)},
         "YOU LOSE",
         false},
        {"third of league round 0, which three qualify from",
         StoredKeys::League,
         {Table::Repeat("8_1", 7), Table::Repeat("0_0", 7), Table::Repeat("9_2", 7), Table::Repeat("1_3", 7)},
         "YOU WIN!",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndSetup e;
        e.seats = static_cast<int>(c.hands.size());
        e.typeGame = c.typeGame;
        e.hands = c.hands;
        auto t = Ended(e);
        auto& gm = t->gm();
        EXPECT_EQ(gm.endGameUI->GetChild(1)->GetComponent<Text>()->text, c.title);
        ASSERT_TRUE(gm.endConfetti);
        EXPECT_EQ(gm.endConfetti->activeInHierarchy(), c.confetti);
        // The local seat wears one emblem on the table and in the ranking.
        const std::string onTable = gm.SeatMarker(gm.idMainPlayer)->GetChild(0)->GetComponent<Image>()->sprite;
        bool found = false;
        for (int i = 0; i < e.seats; ++i)
            if (Row r = ReadRow(gm, i); r.name == "DRAGON") {
                found = true;
                EXPECT_EQ(r.icon, onTable);
            }
        // Without this a ranking that lacks the local row would pass, as the loop would have
        // compared nothing.
        EXPECT_TRUE(found);
    }
}

}  // namespace
}  // namespace vex::test
