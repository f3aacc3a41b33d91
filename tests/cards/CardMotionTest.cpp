#include <gtest/gtest.h>

#include "cards/TableFixture.h"

namespace vex::test {
namespace {

int LiveChildren(GameObject* g) {
    int n = 0;
    for (GameObject* ch : g->children())
        if (!ch->destroyRequested()) ++n;
    return n;
}

// A second request to turn a card over while it turns (the end reveal after a hand flip, two
// flips of one drawn card) leaves one face card in its place, and none beside it.
TEST(Flip, ASecondFlipOfATurningCardMakesNoSecondFace) {
    for (const auto& [play, again] : {std::pair{false, 0.005}, {false, 0.05}, {false, 0.15}, {true, 0.05}}) {
        auto t = Table::Quiet(2);
        auto& gm = t->gm();
        GameObject* row = gm.HandAreaOf(1);
        const std::string id = gm.listIdCardPlayer2[2];
        Card* back = gm.listCardPlayer2[2].get();
        ASSERT_EQ(back->typeCard, Card::TypeCard::None);
        if (play) {
            back->FlipCardAndPlayCard(id, 1, 2);
            t->Run(again);
            back->FlipCardAndPlayCard(id, 1, 2);
            t->Run(2);
            EXPECT_EQ(gm.listCardPlayer2.size(), 6u);
            ASSERT_TRUE(gm.curCard);
            EXPECT_EQ(gm.curCard->IdText(), id);
        } else {
            back->FlipCard(id, 1, true);
            t->Run(again);
            back->FlipCard(id, 1, true);
            t->Run(1);
            ASSERT_EQ(gm.listCardPlayer2.size(), 7u);
            EXPECT_NE(gm.listCardPlayer2[2]->typeCard, Card::TypeCard::None);
            EXPECT_EQ(gm.listCardPlayer2[2]->IdText(), id);
            EXPECT_EQ(gm.listCardPlayer2[2]->gameObject()->GetSiblingIndex(), 2);
        }
        EXPECT_EQ(LiveChildren(row), static_cast<int>(gm.listCardPlayer2.size()))
            << (play ? "flip and play" : "flip") << ", again after " << again << " s";
        int faces = 0;
        std::vector<Card*> all;
        gm.CollectCards(all, true);
        for (Card* c : all)
            if (c->idPlayer == 1) ++faces;
        EXPECT_EQ(faces, static_cast<int>(gm.listCardPlayer2.size())) << "a card the hand does not hold";
    }
}

}  // namespace
}  // namespace vex::test
