#include <gtest/gtest.h>

#include <map>

#include "cards/TableFixture.h"

namespace vex::test {
namespace {

// Every card of the computer seat's hand is playable on its first move: over many seeds each
// is chosen about equally often.
TEST(Bot, ChoosesUniformlyAmongItsPlayableCards) {
    const std::vector<std::string> hand = {"1_0", "2_0", "3_0", "4_0", "5_0", "6_0", "7_0"};
    std::map<std::string, int> played;
    int runs = 0;
    for (uint64_t seed = 1; runs < 280 && seed < 2000; ++seed) {
        TableSetup s;
        s.maxPlayer = 2;
        s.seed = seed;
        s.pile = Table::Pile({Table::Repeat("9_3", 7), hand}, Table::Repeat("9_2", 30));
        Table t(s);
        t.Run(0.4);
        if (t.gm().SeatToPlay() != 1) continue;
        ASSERT_TRUE(t.RunUntil([&] { return !t.gm().listIdUsedCard.empty(); }, 20));
        ++played[t.gm().listIdUsedCard.front()];
        ++runs;
    }
    ASSERT_EQ(runs, 280);
    // Chi-square with 6 degrees of freedom; 22.46 is the 0.1 % point.
    double expected = runs / 7.0, chi = 0;
    for (auto& id : hand) {
        double d = played[id] - expected;
        chi += d * d / expected;
    }
    EXPECT_LT(chi, 22.46);
    EXPECT_EQ(played.size(), 7u);
}

// A computer seat without a playable card draws; a matching drawn card is played by its move,
// and the draw itself does not pass the turn.
TEST(Bot, PlaysAMatchingDrawnCard) {
    auto t = Table::TwoSeats(Table::Repeat("8_0", 7), Table::Repeat("2_3", 7), Table::Repeat("4_0", 30), 0);
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    ASSERT_TRUE(t->PlayLocal());
    ASSERT_TRUE(t->RunUntil([&] { return gm.SeatToPlay() == 1 && gm.isStartAnimationTableNextTurn; }));
    double stopped = t->TimeWhen([&] { return !gm.isStartAnimationTableNextTurn; });
    EXPECT_EQ(gm.listIdCardPlayer2.size(), 8u);
    int counter = gm.idTurnPlayer;
    double played = t->TimeWhen([&] { return gm.listIdUsedCard.size() == 2u; });
    EXPECT_NEAR(played - stopped, 0.5, 1e-6);
    EXPECT_EQ(gm.listIdUsedCard.back(), "4_0");
    double landed = t->TimeWhen([&] { return gm.curCard && gm.curCard->IdText() == "4_0"; }, 3);
    EXPECT_EQ(gm.idTurnPlayer, counter + 1);
    double passed = t->TimeWhen([&] { return gm.idTurnPlayer != counter; }, 3);
    EXPECT_EQ(passed, landed) << "the landing passes the turn";
    t->Run(3);
    EXPECT_EQ(gm.idTurnPlayer, counter + 1) << "the draw itself never passes it";
}

// Without computer players nothing moves on a computer seat's turn.
TEST(Bot, NoMoveWithoutBots) {
    TableSetup s;
    s.maxPlayer = 2;
    s.isBot = false;
    auto t = Table::WithFirstSeat(s, 1);
    ASSERT_TRUE(t);
    t->Run(10);
    EXPECT_TRUE(t->gm().listIdUsedCard.empty());
    EXPECT_FALSE(t->gm().cHandleExecuteAI);
}

}  // namespace
}  // namespace vex::test
