/*
 * Pins the timing and the result of the opening of a hand: cards dealt in waves, the table spun to
 * the first seat, the local hand turned over, and the first computer move. Most checks run the
 * table until a piece of GameplayManager state changes and compare the game time of that change
 * with a sum of the expected waits. The start of the flip routine, seen when
 * cFlipCardForMainPlayer becomes set, serves as the end of the spin. The last test calls DealCards
 * directly to check how its slots are reused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "cards/SortListAnimation.h"
#include "cards/TableFixture.h"

namespace vex::test {
namespace {

constexpr double kEps = 1e-6;

// Card i of a seat arrives 0.125 * seat + 0.165 * i seconds after the very first card. The last
// card at a full table, seat 3 card 6, therefore comes at 0.375 + 0.99 = 1.365 s.
TEST(Deal, SeatsAreServedInWavesOneCardEvery0165Seconds) {
    for (int seats : {2, 4}) {
        TableSetup s;
        s.maxPlayer = seats;
        Table t(s);
        std::vector<std::vector<double>> arrivals(4);
        double start = -1;
        // The condition doubles as a probe: it notes the time whenever a hand has grown, and ends
        // the run once the clock passes 2 s.
        t.RunUntil([&] {
            for (int seat = 0; seat < 4; ++seat) {
                auto& list = t.gm().CardListOf(seat);
                while (arrivals[seat].size() < list.size()) arrivals[seat].push_back(t.now());
            }
            if (start < 0 && !arrivals[0].empty()) start = arrivals[0][0];
            return t.now() > 2.0;
        });
        for (int seat = 0; seat < 4; ++seat) {
            // Seats beyond the player count still hold seven ids, but no card objects are made for
            // them.
            if (seat >= seats) {
                EXPECT_TRUE(arrivals[seat].empty()) << "seat " << seat << " of " << seats << " is never shown";
                EXPECT_EQ(t.gm().IdListOf(seat).size(), 7u);
                continue;
            }
            ASSERT_EQ(arrivals[seat].size(), 7u) << seat;
            for (int i = 0; i < 7; ++i)
                EXPECT_NEAR(arrivals[seat][i] - start, 0.125 * seat + 0.165 * i, kEps) << seat << " card " << i;
            EXPECT_NEAR(arrivals[seat][6] - arrivals[seat][0], 0.99, kEps);
        }
        // The row of seat 0 is laid out around its centre; seven cards already close up a little.
        auto* row = t.gm().listPosCardPlayer[0]->GetComponent<SortListAnimation>();
        ASSERT_EQ(row->listTargetPos.size(), 7u);
        float o = t.gm().originDistance;
        // The spacing goes a tenth of the way from o to o / 1.85: with o = 100 that is 100 +
        // (54.05 - 100) * 0.1, about 95.4. The fourth of seven cards is the middle one, so the
        // first lies three spacings to its left.
        EXPECT_NEAR(row->distance, o + (o / 1.85f - o) * 0.1f, 1e-4);
        EXPECT_NEAR(row->listTargetPos[0].x, -3 * row->distance, 1e-3);
        EXPECT_NEAR(row->listTargetPos[3].x, 0, 1e-3);
    }
}

TEST(Deal, FirstSeatSpinTurnsAtLeastSevenStepsThenOnToTheFirstSeat) {
    // Per seat count: the angle of each step (three seats: the empty side costs a double step).
    for (int seats : {2, 3, 4}) {
        std::set<int> seen;
        // The seed decides who starts, so seeds are tried until each seat has been first once. A
        // seat seen before is skipped.
        for (uint64_t seed = 1; seed < 40 && static_cast<int>(seen.size()) < seats; ++seed) {
            TableSetup s;
            s.maxPlayer = seats;
            s.seed = seed;
            s.isBot = false;
            Table t(s);
            Table::Spin spin;
            double spinEnd = -1;
            t.RunUntil([&] {
                spin.Track(t.gm());
                if (t.gm().cFlipCardForMainPlayer && spinEnd < 0) spinEnd = t.now();
                return spinEnd >= 0;
            });
            int first = t.gm().SeatToPlay();
            if (!seen.insert(first).second) continue;
            // Finds the smallest step count of at least 7 that ends on the first seat. With four
            // seats and seat 2 first, 7, 8 and 9 leave 3, 0 and 1, so k is 10 and the table turns
            // 900 degrees.
            int k = 7;
            while (k % seats != first) ++k;
            float expected = 0;
            for (int step = 0; step < k; ++step)
                expected += seats == 4 ? 90 : seats == 2 ? 180 : (step % 3 == 2 ? 180 : 90);
            EXPECT_NEAR(-spin.total, expected, 0.01) << seats << " seats, first seat " << first;
            // The spin ends where the start step would have put the table for that seat.
            float want = seats == 2 ? -180.0f * first : -90.0f * first;
            float z = t.gm().table->transform().localEulerAngles().z;
            // Folds the difference into -180 to 180, so that angles a full turn apart count as
            // equal: z = 270 and want = -90 give 1260, then 180, then 0. The added turns keep the
            // dividend positive, because fmod keeps its sign.
            EXPECT_NEAR(std::fmod(z - want + 720.0f + 180.0f, 360.0f) - 180.0f, 0, 0.01) << seats << "/" << first;
        }
        EXPECT_EQ(static_cast<int>(seen.size()), seats) << "every first seat was tried";
    }
}

TEST(Deal, LocalHandTurnsOverAndRisesWhenTheLocalSeatPlaysFirst) {
    TableSetup s;
    s.maxPlayer = 2;
    auto t = Table::WithFirstSeat(s, 0);
    ASSERT_TRUE(t);
    double flipStart = t->TimeWhen([&] { return static_cast<bool>(t->gm().cFlipCardForMainPlayer); });
    double ready = t->TimeWhen([&] { return t->gm().isReadyClickCard; });
    // 0.38 s, seven flips 0.11 s apart, then 0.11 s more.
    EXPECT_NEAR(ready - flipStart, 0.38 + 7 * 0.11 + 0.11, kEps);
    EXPECT_TRUE(t->gm().isStartGame);
    EXPECT_TRUE(t->gm().onceTimeDrawCard);
    t->Run(0.8);
    EXPECT_EQ(t->Raised().size(), 7u) << "with no top card every card is playable";
    EXPECT_NEAR(t->gm().highlightDrawCard->color.a, 1.0f, 0.02f);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(t->gm().listCardPlayer1[i]->IdText(), t->gm().listIdCardPlayer1[i]);
}

TEST(Deal, ComputerFirstMoveStarts15SecondsAfterTheSpin) {
    TableSetup s;
    s.maxPlayer = 2;
    auto t = Table::WithFirstSeat(s, 1);
    ASSERT_TRUE(t);
    double spinEnd = t->TimeWhen([&] { return static_cast<bool>(t->gm().cFlipCardForMainPlayer); });
    size_t used = t->gm().listIdUsedCard.size();
    double played = t->TimeWhen([&] { return t->gm().listIdUsedCard.size() != used; });
    // The move starts after 1.5 s and its card joins the used list 0.5 s later.
    EXPECT_NEAR(played - spinEnd, 1.5 + 0.5, kEps);
    // The local hand turned face up without rising.
    for (auto& c : t->gm().listCardPlayer1) {
        EXPECT_NE(c->typeCard, Card::TypeCard::None);
        EXPECT_FALSE(c->sign->activeSelf());
    }
}

TEST(Deal, DealStepsTakeTheLowestFreeSlot) {
    TableSetup s;
    s.isBot = false;
    Table t(s);
    t.Run(12);  // the deal is over and every slot is free again
    auto& gm = t.gm();
    for (auto& slot : gm.listCDealCards) EXPECT_FALSE(slot);
    size_t before = gm.listCDealCards.size();
    // No frame runs between these calls, so each one finds the earlier slots still taken and the
    // ten fill slots 0 to 9.
    for (int i = 0; i < 10; ++i) gm.DealCards(gm.backCard, 2, "3_3");
    ASSERT_GE(gm.listCDealCards.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(gm.listCDealCards[i]) << i;
    // The list grows only when it is too short: a length of 4 becomes 10, a length of 14 stays.
    EXPECT_EQ(gm.listCDealCards.size(), std::max<size_t>(before, 10));
    t.host().RunFrame();
    t.host().RunFrame();
    for (auto& slot : gm.listCDealCards) EXPECT_FALSE(slot);
    gm.DealCards(gm.backCard, 2, "3_3");
    EXPECT_TRUE(gm.listCDealCards[0]);
}

}  // namespace
}  // namespace vex::test
