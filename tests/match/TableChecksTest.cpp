#include <gtest/gtest.h>

#include <functional>

#include "hosts/headless/TableChecks.h"
#include "platform/Image.h"
#include "OfflineMatch.h"

using namespace vex;
using vex::test::OfflineMatch;

// The checks of the simulator and the soak must see a broken table: each case breaks one rule
// on a table in play and expects the check of that name.
TEST(TableChecks, NameTheRuleABrokenTableBreaks) {
    struct Case {
        const char* check;
        std::function<void(GameplayManager&)> breakIt;
    };
    // The local player's turn, ready for a tap.
    auto ready = [](GameplayManager& t) {
        while (t.rulesState.SeatToPlay() != t.idMainPlayer) {
            ++t.idTurnPlayer;
            ++t.rulesState.counter;
        }
        t.isReadyClickCard = true;
    };
    auto localCard = [](GameplayManager& t) -> Card& { return *t.CardListOf(t.idMainPlayer).front(); };
    const Case cases[] = {
        // A change of the state is a new revision: the deck is counted again.
        {"deck-count",
         [](GameplayManager& t) {
             t.rulesState.pile.push_back(t.rulesState.hands[0].front());
             ++t.rulesState.revision;
         }},
        {"deck-count",
         [](GameplayManager& t) {
             t.rulesState.used.push_back(rules::Card{15, 0});
             ++t.rulesState.revision;
         }},
        {"hand-lists",
         [](GameplayManager& t) {
             std::swap(t.rulesState.hands[1].front(), t.rulesState.hands[1].back());
             ++t.rulesState.revision;
         }},
        {"hand-lists", [](GameplayManager& t) { t.listCardPlayer1.pop_back(); }},
        {"hand-lists",
         [](GameplayManager& t) {
             t.rulesState.hands[2].pop_back();
             ++t.rulesState.revision;
         }},
        // A card object destroyed while its row still lists it.
        {"hand-lists",
         [](GameplayManager& t) {
             t.engine().Destroy(t.listCardPlayer2.back()->gameObject());
             t.engine().FlushDestroyed();
         }},
        {"turn-counter", [](GameplayManager& t) { t.rulesState.counter = 0; }},
        {"seat-to-play", [](GameplayManager& t) { t.maxPlayer = 0; }},
        {"keep-or-play",
         [](GameplayManager& t) {
             if (t.rulesState.SeatToPlay() == t.idMainPlayer) ++t.rulesState.counter;
             t.keepOrPlayUI->SetActive(true);
             t.keepOrPlayUI->GetComponent<CanvasGroup>()->alpha = 0.5f;
         }},
        {"ready-hand",
         [&](GameplayManager& t) {
             ready(t);
             localCard(t).typeCard = Card::TypeCard::None;
         }},
        {"ready-hand",
         [&](GameplayManager& t) {
             ready(t);
             localCard(t).gameObject()->SetParent(t.canvas.get(), true);
         }},
        {"playable-tap",
         [&](GameplayManager& t) {
             ready(t);
             localCard(t).isCanPlay = true;
             localCard(t).button->interactable = false;
         }},
        {"playable-tap",
         [&](GameplayManager& t) {
             ready(t);
             localCard(t).isCanPlay = true;
             // Something laid over the whole stage takes every tap the card would.
             GameObject* cover = t.engine().CreateObject("Cover");
             cover->transform().sizeDelta = {Engine::kStageWidth, Engine::kStageHeight};
             cover->AddComponent<Image>()->raycastTarget = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        OfflineMatch m(4, 21);
        ASSERT_TRUE(m.PlayUntil([&] { return m.table().isStartGame && m.now() > 6; }));
        TableChecks checks(21);
        // A sound table passes, frame after frame.
        for (int i = 0; i < 120; ++i) {
            m.host.RunFrame();
            m.driver.AfterFrame();
            ASSERT_TRUE(checks.Check(m.table(), i).empty()) << checks.broken().front();
        }
        c.breakIt(m.table());
        const std::vector<std::string> broken = checks.Check(m.table(), 999);
        ASSERT_FALSE(broken.empty()) << c.check;
        EXPECT_EQ(broken.front().rfind(c.check, 0), 0u) << broken.front();
        EXPECT_NE(broken.front().find("seed 21, frame 999"), std::string::npos) << broken.front();
    }
}
