#include <gtest/gtest.h>

#include <functional>

#include "cards/TableFixture.h"
#include "platform/CanvasGroup.h"
#include "rules/Rules.h"

// The local hand takes one move per turn and none out of turn: a person who taps as soon as
// something looks tappable must not slip in a second play or draw (the stray move passes the
// turn a second time and a computer seat then plays a card that has already left its hand).
namespace vex::test {
namespace {

using V = std::vector<std::string>;

std::unique_ptr<Table> TwoSeats(V local, V bot, V pile, int firstSeat) {
    return Table::TwoSeats(std::move(local), std::move(bot), std::move(pile), firstSeat);
}

// The local hand is ready (for a tap or the draw pile) while another seat plays.
bool ReadyOutOfTurn(GameplayManager& gm) {
    return gm.SeatToPlay() != gm.idMainPlayer && (gm.isReadyClickCard || gm.onceTimeDrawCard);
}

TEST(OneMovePerTurn, TheLocalHandIsNeverReadyWhileAnotherSeatPlays) {
    struct Case {
        const char* what;
        V local, bot, pile;
        // Acts for the local seat each frame besides the quick taps; true once the case has run far enough.
        std::function<bool(Table&)> step;
    };
    const V reds = {"1_2", "2_2", "3_2", "4_2", "5_2", "6_2", "7_2"};
    const Case cases[] = {
        // The computer seat moves first, and then plays Plus2 after Plus2 on the local seat: the
        // flips of the first hand and of each penalty draw leave the hand as it was.
        {"first move and penalty draws of the computer seat", reds, Table::Repeat("12_0", 7), Table::Repeat("9_3", 60),
         [](Table& t) { return t.gm().isStartGame && t.gm().listIdCardPlayer2.size() <= 4; }},
        // A drawn card that could be played is kept: the turn passes with the hand shut.
        {"keep of a drawn card", reds, Table::Repeat("8_0", 7), Table::Repeat("3_0", 40),
         [](Table& t) {
             auto& gm = t.gm();
             auto* group = gm.keepOrPlayUI->GetComponent<CanvasGroup>();
             if (gm.onceTimeButtonKeepOrPlay && gm.keepOrPlayUI->activeInHierarchy() && group->alpha >= 0.99f)
                 t.Press("Canvas/KeepOrPlay/Keep");
             return gm.isStartGame && gm.listIdCardPlayer2.size() <= 4;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = TwoSeats(c.local, c.bot, c.pile, 1);
        ASSERT_TRUE(t);
        auto& gm = t->gm();
        bool stray = false;
        const bool done = t->RunUntil(
            [&] {
                stray = stray || ReadyOutOfTurn(gm);
                // A quick person taps a card the moment it rises, ready or not.
                if (auto raised = t->Raised(); !raised.empty()) t->TapCard(raised.front());
                return c.step(*t) || stray;
            },
            120);
        EXPECT_TRUE(done);
        EXPECT_FALSE(stray) << "the local hand was ready while seat " << gm.SeatToPlay() << " played";
    }
}

TEST(OneMovePerTurn, TheDrawPileIsShutWhileThePlayedCardFlies) {
    auto t = TwoSeats({"1_2", "2_2", "3_2", "4_2", "5_2", "6_2", "7_2"}, Table::Repeat("1_0", 7),
                      Table::Repeat("9_3", 60), 0);
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    ASSERT_TRUE(t->PlayLocal());
    const size_t pile = gm.listIdWattingCard.size();
    t->Run(0.2);
    ASSERT_EQ(gm.SeatToPlay(), 0) << "the card is still in flight";
    t->Press("Canvas/DrawPile");
    t->Run(0.2);
    EXPECT_EQ(gm.listIdWattingCard.size(), pile) << "a tap on the pile after the play takes no card";
    EXPECT_EQ(gm.listIdCardPlayer1.size(), 6u);
}

// The table changes only by moves its rules take: a step started when the rules do not owe it
// (a turn change, a colour, a penalty draw) leaves the table as it was and logs the reason.
TEST(Rules, AStepTheRulesDoNotOweChangesNothingAndSaysWhy) {
    struct Case {
        const char* step;
        std::function<void(GameplayManager&)> start;
    };
    const Case cases[] = {
        {"a turn change", [](GameplayManager& gm) { gm.NextTurn(1); }},
        {"a colour", [](GameplayManager& gm) { gm.ChooseColor((gm.idColorChoose + 1) % 4); }},
        {"a penalty draw", [](GameplayManager& gm) { gm.ExecutePlus2Card(); }},
        {"a change of direction", [](GameplayManager& gm) { gm.ExecuteSwapCard(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        auto t = Table::Quiet(2);
        auto& gm = t->gm();
        const std::string before = gm.TableText();
        const int counter = gm.idTurnPlayer, direction = gm.directionTurn, colour = gm.idColorChoose;
        const size_t pile = gm.listIdWattingCard.size();
        c.start(gm);
        t->Run(6);  // the effects end with their own turn changes, refused too
        EXPECT_TRUE(t->host().LogContains("GameplayManager: the rules refuse the table's "));
        EXPECT_EQ(gm.idColorChoose, colour);
        EXPECT_EQ(gm.listIdWattingCard.size(), pile);
        EXPECT_EQ(gm.idTurnPlayer, counter);
        EXPECT_EQ(gm.directionTurn, direction);
        EXPECT_EQ(gm.TableText(), before);
        EXPECT_EQ(rules::Rules::Text(gm.rulesState), before) << "the table shows what the rules hold";
    }
}

}  // namespace
}  // namespace vex::test
