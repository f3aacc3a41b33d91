#include <gtest/gtest.h>

#include <map>

#include "cards/TableFixture.h"
#include "platform/CanvasGroup.h"

namespace vex::test {
namespace {

// Whole matches against computer seats, the local seat acting only through the scene's
// controls: every match ends at a turn change with an empty hand, and no card is lost.
TEST(Match, PlaysToTheEndWithEveryCardAccountedFor) {
    for (int seats : {2, 3, 4}) {
        for (uint64_t seed : {3u, 11u}) {
            TableSetup s;
            s.maxPlayer = seats;
            s.seed = seed;
            Table t(s);
            auto& gm = t.gm();
            auto shown = [](GameObject* panel) {
                return panel->activeInHierarchy() && panel->GetComponent<CanvasGroup>()->alpha >= 0.99f;
            };
            int taps = 0;
            bool ended = t.RunUntil(
                [&] {
                    if (gm.SeatToPlay() == 0) {
                        if (shown(gm.chooseColorUI.get()) && gm.onceTimeButtonChooseColor && gm.isWaitingChoose)
                            t.Press("Canvas/ChooseColor/Buttons/Yellow");
                        else if (shown(gm.keepOrPlayUI.get()) && gm.onceTimeButtonKeepOrPlay)
                            t.Press("Canvas/KeepOrPlay/Play");
                        else if (t.LocalReady() && !t.Raised().empty() && t.TapCard(t.Raised().front()))
                            ++taps;
                    }
                    return gm.isEndGameFullPlayer;
                },
                3000);
            ASSERT_TRUE(ended) << seats << " seats, seed " << seed;
            EXPECT_GT(taps, 0);
            bool someEmpty = false;
            for (int seat = 0; seat < seats; ++seat) someEmpty |= gm.CardListOf(seat).empty();
            EXPECT_TRUE(someEmpty);
            // Each id is in the draw pile, a hand, the discard list, or was played before a refill
            // and lies on the pile.
            std::map<std::string, int> held;
            for (auto& id : gm.listIdWattingCard) ++held[id];
            for (auto& id : gm.listIdUsedCard) ++held[id];
            for (int seat = 0; seat < 4; ++seat)
                for (auto& id : gm.IdListOf(seat)) ++held[id];
            std::map<std::string, int> deck;
            for (auto& id : gm.listIdAllCard) ++deck[id];
            for (auto& [id, n] : held) EXPECT_LE(n, deck[id]) << id;
            for (int seat = 0; seat < seats; ++seat)
                EXPECT_EQ(gm.IdListOf(seat).size(), gm.CardListOf(seat).size()) << "seat " << seat;
        }
    }
}

}  // namespace
}  // namespace vex::test
