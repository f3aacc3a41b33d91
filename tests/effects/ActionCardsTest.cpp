/*
 * Runs the Block, Swap, Plus2 and Plus4 effects on real tables and checks who plays next. Each
 * case sets the turn counter and direction by hand, lands a card, starts its effect routine, then
 * steps the clock until the counter changes. The counter has to be set before the routine starts,
 * because the target and the next seat follow from it. In between, the tests look at the effect
 * panel, the seat marks and the hands, so they also pin the order in which these change.
 */
#include <gtest/gtest.h>

#include "cards/TableFixture.h"
#include "effects/RotateObject.h"
#include "platform/CanvasGroup.h"

namespace vex::test {
namespace {

constexpr double kEps = 1e-6;
using V = std::vector<std::string>;

// On quiet tables the effect routines are started as a landing card starts them, with the turn
// seat and the direction of the case.

TEST(Block, SkipsTheTargetSeatAndPassesTheTurnAsItsMarkHides) {
    // In every row the seat to play is the counter modulo the seats, and seatAfter is the same sum
    // after two steps. For the second row, 4444 mod 4 is seat 0, and 4444 - 2 = 4442 gives seat 2.
    struct Case {
        int seats, counter, direction, markPos, seatAfter;
        bool localBlocked;
    };
    const Case cases[] = {
        {2, 2223, 1, 0, 1, true},    // two seats: the seat that played it plays again
        {4, 4444, -1, 3, 2, false},  // direction -1, seat 0 plays: seat 3 is skipped
        {4, 4445, 1, 2, 3, false},  {3, 3333, 1, 1, 2, false}, {3, 3334, 1, 2, 0, false},
    };
    for (const Case& c : cases) {
        auto t = Table::Quiet(c.seats);
        auto& gm = t->gm();
        gm.idTurnPlayer = c.counter;
        gm.directionTurn = c.direction;
        Table::Landed(gm, "10_1");
        gm.ExecuteBlockCard();
        EXPECT_TRUE(gm.effectCardUI->GetChild(0)->activeSelf());
        for (int i = 1; i < 5; ++i) EXPECT_FALSE(gm.effectCardUI->GetChild(i)->activeSelf());
        GameObject* mark = gm.listBlockUI->GetChild(c.markPos);
        EXPECT_TRUE(mark->activeSelf()) << c.seats << "/" << c.counter;
        EXPECT_EQ(gm.isPlayerBeBlocked, c.localBlocked);
        double hidden = t->TimeWhen([&] { return !mark->activeSelf(); }, 10);
        double passed = t->TimeWhen([&] { return gm.idTurnPlayer != c.counter; }, 10);
        // Exact equality holds only if the counter has already moved in the frame that hides the
        // mark, so the second wait adds no time.
        EXPECT_EQ(passed, hidden) << "offline there is no extra wait";
        EXPECT_EQ(gm.idTurnPlayer, c.counter + 2 * c.direction);
        EXPECT_EQ(gm.SeatToPlay(), c.seatAfter);
        EXPECT_EQ(gm.directionTurn, c.direction);
    }
}

TEST(Swap, ReversesTheDirectionAndTheSpin) {
    struct Case {
        int seats, counter, direction, seatAfter;
    };
    // The step is taken in the new direction. In the first row seat 0 plays at 2222 with direction
    // 1, so the counter falls to 2221 and seat 1 is next.
    const Case cases[] = {{2, 2222, 1, 1}, {4, 4447, 1, 2}, {4, 4444, -1, 1}, {3, 3334, 1, 0}};
    for (const Case& c : cases) {
        auto t = Table::Quiet(c.seats);
        auto& gm = t->gm();
        gm.idTurnPlayer = c.counter;
        gm.directionTurn = c.direction;
        float speed = gm.effectRotate->speed;
        GameObject* holder = gm.table->parent();
        float piece = holder->GetChild(1)->transform().localEulerAngles().z;
        Table::Landed(gm, "11_2");
        gm.ExecuteSwapCard(2);
        EXPECT_TRUE(gm.effectCardUI->GetChild(1)->activeSelf());
        EXPECT_EQ(gm.effectCardUI->GetChild(1)->GetChild(0)->GetComponent<Image>()->color, gm.listColorEffectCard[2]);
        double hidden = t->TimeWhen([&] { return !gm.effectCardUI->activeSelf(); }, 10);
        EXPECT_EQ(gm.effectRotate->speed, -speed);
        float turned = holder->GetChild(1)->transform().localEulerAngles().z - piece;
        // The raw difference of two angles may be 180, -180 or a full turn away from either;
        // remainder folds it into -180 to 180 and fabs drops the sign.
        EXPECT_NEAR(std::fabs(std::remainder(turned, 360.0f)), 180.0f, 0.01f) << "half a turn";
        double passed = t->TimeWhen([&] { return gm.idTurnPlayer != c.counter; }, 10);
        EXPECT_NEAR(passed - hidden, 0.25, kEps);
        EXPECT_EQ(gm.directionTurn, -c.direction);
        EXPECT_EQ(gm.idTurnPlayer, c.counter - c.direction);
        EXPECT_EQ(gm.SeatToPlay(), c.seatAfter);
    }
    // Two Swaps restore the spin.
    auto t = Table::Quiet(4);
    // Each run of 6 s lets one Swap finish before the next starts. Negating a float twice is
    // exact, so the speeds are compared without a tolerance.
    float speed = t->gm().effectRotate->speed;
    Table::Landed(t->gm(), "11_0");
    t->gm().ExecuteSwapCard(0);
    t->Run(6);
    Table::Landed(t->gm(), "11_1");
    t->gm().ExecuteSwapCard(1);
    t->Run(6);
    EXPECT_EQ(t->gm().effectRotate->speed, speed);
}

TEST(Plus2, TargetTakesTheTopTwoIdsAndLosesItsTurn) {
    struct Case {
        int seats, counter, direction, target, seatAfter;
    };
    // The target is one step on and the turn goes two steps on. In the second row 4445 is seat 1,
    // 4444 is seat 0, which draws, and 4443 is seat 3, which plays.
    const Case cases[] = {{2, 2222, 1, 1, 0}, {4, 4445, -1, 0, 3}, {3, 3334, 1, 2, 0}};
    for (const Case& c : cases) {
        auto t = Table::Quiet(c.seats);
        auto& gm = t->gm();
        gm.idTurnPlayer = c.counter;
        gm.directionTurn = c.direction;
        size_t before = gm.IdListOf(c.target).size();
        // Copied before the effect runs, since the draw takes these ids off the front of the list.
        V top = {gm.listIdWattingCard[0], gm.listIdWattingCard[1]};
        Table::Landed(gm, "12_0");
        gm.ExecutePlus2Card();
        EXPECT_TRUE(gm.effectCardUI->GetChild(2)->activeSelf());
        int p = gm.PosOf(c.target);
        GameObject* drawMark = gm.directionDrawUI->GetChild(p);
        // The ids reach the hand before the turn passes, so the draw mark is still up here; the
        // card objects are counted only after the pass.
        EXPECT_TRUE(t->RunUntil([&] { return gm.IdListOf(c.target).size() == before + 2; }, 10));
        EXPECT_TRUE(drawMark->activeSelf());
        EXPECT_EQ(V(gm.IdListOf(c.target).end() - 2, gm.IdListOf(c.target).end()), top) << "in draw order";
        EXPECT_EQ(gm.isPlayerBeBlocked, c.target == 0);
        double passed = t->TimeWhen([&] { return gm.idTurnPlayer != c.counter; }, 10);
        EXPECT_GT(passed, 0);
        EXPECT_FALSE(drawMark->activeSelf());
        EXPECT_FALSE(gm.listBlockUI->GetChild(p)->activeSelf());
        EXPECT_EQ(gm.SeatToPlay(), c.seatAfter);
        EXPECT_EQ(gm.CardListOf(c.target).size(), before + 2) << "the objects follow the ids";
        // Only the local hand, seat 0, must end face up; the extra 1.5 s leaves time for the drawn
        // cards to turn over.
        if (c.target == 0) {
            t->Run(1.5);
            for (auto& card : gm.listCardPlayer1) EXPECT_NE(card->typeCard, Card::TypeCard::None);
        }
    }
}

TEST(Plus2, AShortDrawPileGivesWhatThereIs) {
    // 28 ids in the hands and a single id on the draw pile.
    V pile = Table::Pile({}, {"6_1"});
    auto t = Table::Quiet(2, pile);
    auto& gm = t->gm();
    ASSERT_EQ(gm.listIdWattingCard.size(), 1u);
    gm.idTurnPlayer = 2222;
    Table::Landed(gm, "12_3");
    gm.ExecutePlus2Card();
    // Read after the routine has started, which works because the turn does not pass until the
    // draw is over.
    int counter = gm.idTurnPlayer;
    ASSERT_TRUE(t->RunUntil([&] { return gm.idTurnPlayer != counter; }, 10));
    // Seven cards and the single one left make eight; the missing second card does not stop the
    // turn from passing.
    EXPECT_EQ(gm.listIdCardPlayer2.size(), 8u);
    EXPECT_EQ(gm.listIdCardPlayer2.back(), "6_1");
    EXPECT_TRUE(t->host().LogContains("takes 1 of 2 cards"));
    EXPECT_EQ(gm.SeatToPlay(), 0);
}

TEST(Plus4, ThreeSeatsDirectionMinusOneLocalPlaysAndNamesTheColour) {
    auto t = Table::Quiet(3);
    auto& gm = t->gm();
    // Seat 0 plays at 3333. With direction -1 the target is 3332 mod 3 = 2, whose hand is
    // listIdCardPlayer3, and the turn ends at 3331, seat 1.
    gm.idTurnPlayer = 3333;
    gm.directionTurn = -1;
    size_t before = gm.listIdCardPlayer3.size();
    Table::Landed(gm, "14_4");
    gm.ExecutePlus4Card();
    EXPECT_TRUE(gm.effectCardUI->GetChild(4)->activeSelf());
    // The routine waits with the panel open until a colour is tapped, however long that takes.
    ASSERT_TRUE(t->RunUntil([&] { return gm.chooseColorUI->activeSelf(); }, 5));
    t->Run(30);
    EXPECT_TRUE(gm.isWaitingChoose);
    EXPECT_EQ(gm.listIdCardPlayer3.size(), before);
    EXPECT_TRUE(t->Press("Canvas/ChooseColor/Buttons/Red"));
    t->host().RunFrame();
    EXPECT_EQ(gm.idColorChoose, 2);
    // The result of this second press is not asserted; what counts is that the first colour still
    // stands afterwards.
    t->Press("Canvas/ChooseColor/Buttons/Blue");
    t->Run(0.1);
    EXPECT_EQ(gm.idColorChoose, 2) << "only the first tap counts";
    ASSERT_TRUE(t->RunUntil([&] { return gm.idTurnPlayer != 3333; }, 15));
    EXPECT_EQ(gm.listIdCardPlayer3.size(), before + 4) << "seat 2 takes four cards";
    EXPECT_EQ(gm.SeatToPlay(), 1);
    EXPECT_FALSE(gm.chooseColorUI->activeSelf());
}

}  // namespace
}  // namespace vex::test
