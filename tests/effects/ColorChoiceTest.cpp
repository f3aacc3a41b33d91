/*
 * Puts a computer-run card table into the moment after a wild card lands and checks the colour
 * choice that follows: which colour is picked, when, what may be played next and what the panel
 * says. Card ids end in their colour, 0 to 3, or 4 for a wild card. Each test lands "13_4" before
 * it asks for a choice, then either calls the game manager directly or runs the table's clock
 * until a condition holds. The manager's idColorChoose carries the result from the choice to the
 * later play check.
 */
#include <gtest/gtest.h>

#include <map>

#include "cards/TableFixture.h"
#include "platform/CanvasGroup.h"

namespace vex::test {
namespace {

using V = std::vector<std::string>;

TEST(ColorChoice, BotNamesOnlyColoursItHoldsEachEquallyOften) {
    struct Case {
        V hand;
        // Colours missing from the map must not be chosen at all, which the first loop over the
        // counts checks.
        std::map<int, double> share;  // colour -> expected share
    };
    // A colour's weight does not grow with its number of cards: six of colour 1 and one of colour
    // 3 still give a half each. Wild cards add no colour, and a hand of wild cards alone leaves
    // all four colours at a quarter.
    const Case cases[] = {
        {{"3_0", "7_0", "5_2", "13_4", "14_4", "13_4", "14_4"}, {{0, 0.5}, {2, 0.5}}},
        {Table::Repeat("13_4", 7), {{0, 0.25}, {1, 0.25}, {2, 0.25}, {3, 0.25}}},
        {{"1_1", "1_1", "1_1", "1_1", "1_1", "1_1", "2_3"}, {{1, 0.5}, {3, 0.5}}},
    };
    for (const Case& c : cases) {
        auto t = Table::Quiet(2, Table::Pile({{}, c.hand}, Table::Repeat("9_2", 20)));
        auto& gm = t->gm();
        std::map<int, int> counts;
        // With 800 draws a share of 0.5 has a standard deviation of about 0.018, so the tolerance
        // of 0.06 is more than three deviations wide.
        const int n = 800;
        for (int i = 0; i < n; ++i) {
            Table::Landed(gm, "13_4");  // each choice is the colour of a new wild card
            gm.ButtonChooseColorForBot(1);
            ++counts[gm.idColorChoose];
        }
        for (auto& [colour, count] : counts)
            EXPECT_TRUE(c.share.count(colour)) << "colour " << colour << " is not in the bot's hand";
        // A colour that was not drawn has no entry in counts; the index operator then adds a zero,
        // so it fails here as a share of 0.
        for (auto& [colour, share] : c.share)
            EXPECT_NEAR(counts[colour] / static_cast<double>(n), share, 0.06) << "colour " << colour;
    }
}

TEST(ColorChoice, BotChoosesAQuarterSecondAfterThePanelIsShownAndLocalTapsDoNothing) {
    auto t = Table::Quiet(4, Table::Pile({{}, {}, Table::Repeat("4_3", 7)}, Table::Repeat("9_2", 20)));
    auto& gm = t->gm();
    gm.isBot = true;
    gm.idTurnPlayer = 4446;  // seat 2, a computer seat, played a FourColor
    // Starts on a colour the bot does not hold, so the 3 expected below can only come from its
    // choice.
    gm.idColorChoose = 0;
    Table::Landed(gm, "13_4");
    gm.ExecuteColorCard();
    EXPECT_TRUE(gm.effectCardUI->GetChild(3)->activeSelf());
    auto* group = gm.chooseColorUI->GetComponent<CanvasGroup>();
    double shown = t->TimeWhen([&] { return gm.chooseColorUI->activeSelf() && group->alpha >= 1.0f - 1e-6f; }, 5);
    // The button does accept the press; it is the game that ignores it, which is why the two
    // fields are checked after a frame.
    EXPECT_TRUE(t->Press("Canvas/ChooseColor/Buttons/Green"));
    t->host().RunFrame();
    EXPECT_FALSE(gm.cChooseColor) << "a tap during a computer seat's choice applies nothing";
    EXPECT_FALSE(gm.onceTimeButtonChooseColor);
    double chosen = t->TimeWhen([&] { return static_cast<bool>(gm.cChooseColor); }, 5);
    // The fade ends one fixed step after the opacity lands on 1.
    EXPECT_NEAR(chosen - shown, 0.01 + 0.25, 1e-6);
    EXPECT_EQ(gm.idColorChoose, 3) << "the only colour in the bot's hand";
    // The turn goes from seat 2 to seat 3, the next one, so nobody is skipped.
    ASSERT_TRUE(t->RunUntil([&] { return gm.idTurnPlayer != 4446; }, 10));
    EXPECT_EQ(gm.SeatToPlay(), 3);
    EXPECT_FALSE(gm.isWaitingChoose);
}

TEST(ColorChoice, AfterAFourColorOnlyTheChosenColourAndWildCardsPlay) {
    auto t = Table::Quiet(2);
    auto& gm = t->gm();
    gm.curCard = gm.ReturnCard("13_4", -1)->GetComponent<Card>();
    Table::Landed(gm, "13_4");
    gm.ChooseColor(2);
    EXPECT_EQ(gm.idColorChoose, 2);
    // The refused cards share the number 5 with the playable "5_2", so colour alone decides
    // between them.
    for (auto [id, playable] : std::vector<std::pair<const char*, bool>>{{"5_2", true},
                                                                         {"12_2", true},
                                                                         {"14_4", true},
                                                                         {"13_4", true},
                                                                         {"5_0", false},
                                                                         {"5_1", false},
                                                                         {"5_3", false}}) {
        Card* c = gm.ReturnCard(id, 1)->GetComponent<Card>();
        // The check returns its verdict through isCanPlay, so it has to run before that field is
        // read.
        c->CheckCardIsCanPlay(false);
        EXPECT_EQ(c->isCanPlay, playable) << id;
    }
    gm.ChooseColor(7);
    EXPECT_EQ(gm.idColorChoose, 2) << "a colour index outside 0 to 3 is refused";
    EXPECT_TRUE(t->host().LogContains("is not 0 to 3"));
}

TEST(ColorChoice, ThePanelSaysWhoChooses) {
    struct Case {
        int counter;  // the seat that played the FourColor
        const char* title;
    };
    // Player ids count up from 4444 for seat 0, so 4446 is seat 2. The local player gets a request
    // in place of a name.
    const Case cases[] = {{4446, "TIGER is choosing"}, {4445, "MONKEY is choosing"}, {4444, "CHOOSE A COLOUR"}};
    for (const Case& c : cases) {
        auto t = Table::Quiet(4, Table::Pile({{}, {}, Table::Repeat("4_3", 7)}, Table::Repeat("9_2", 20)));
        auto& gm = t->gm();
        gm.idTurnPlayer = c.counter;
        Table::Landed(gm, "13_4");
        gm.ExecuteColorCard();
        ASSERT_TRUE(t->RunUntil([&] { return gm.chooseColorUI->activeSelf(); }, 3));
        EXPECT_EQ(gm.chooseColorTitle->text, c.title) << "seat " << gm.SeatToPlay();
        // This group belongs to a child of the panel and is separate from the panel's own group,
        // whose opacity rises while it fades in.
        const float look = gm.chooseColorUI->GetChild(1)->GetComponent<CanvasGroup>()->alpha;
        EXPECT_EQ(look < 1, gm.SeatToPlay() != gm.idMainPlayer) << "another seat's choice is watched: dimmed buttons";
    }
}

}  // namespace
}  // namespace vex::test
