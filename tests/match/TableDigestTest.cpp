/*
 * Checks that the table's digest reacts to single edits. Each case plays a new four-seat match
 * until it is under way, reads the digest, changes one part of the table directly and reads it
 * again. No frame runs between the readings, so the edit alone must account for the difference.
 */
#include <gtest/gtest.h>

#include <functional>

#include "cards/TableDigest.h"
#include "OfflineMatch.h"

using namespace vex;
using vex::test::OfflineMatch;

// The digest is what two runs of a match are compared by: every part of the table's rules state
// and of its offer must change it.
TEST(TableDigest, EveryPartOfTheTableChangesIt) {
    struct Case {
        const char* part;
        std::function<void(GameplayManager&)> change;
    };
    // The first case keeps the same cards and only swaps two, so order must count; it needs the
    // hand's first and last card to differ.
    const Case cases[] = {
        {"a hand", [](GameplayManager& t) { std::swap(t.rulesState.hands[1].front(), t.rulesState.hands[1].back()); }},
        {"the last hand", [](GameplayManager& t) { t.rulesState.hands[3].pop_back(); }},
        {"the discard list",
         [](GameplayManager& t) {
             t.rulesState.used.push_back(rules::Card{3, 1});
         }},
        {"the top card",
         [](GameplayManager& t) {
             t.rulesState.hasTop = true;
             // The remainder keeps the value in 0..9 and still always changes it: 9 becomes 0, 12
             // becomes 3.
             t.rulesState.top.value = static_cast<std::uint8_t>((t.rulesState.top.value + 1) % 10);
         }},
        {"the draw pile count", [](GameplayManager& t) { t.rulesState.pile.pop_back(); }},
        {"the turn counter", [](GameplayManager& t) { ++t.rulesState.counter; }},
        {"the direction", [](GameplayManager& t) { t.rulesState.direction = -t.rulesState.direction; }},
        {"the chosen colour",
         [](GameplayManager& t) { t.rulesState.chosenColour = (t.rulesState.chosenColour + 1) % 4; }},
        {"the offer panel", [](GameplayManager& t) { t.keepOrPlayUI->SetActive(!t.keepOrPlayUI->activeSelf()); }},
        {"the offer's opacity",
         [](GameplayManager& t) { t.keepOrPlayUI->GetComponent<CanvasGroup>()->alpha *= 0.999f; }},
        {"the offer's buttons", [](GameplayManager& t) { t.onceTimeButtonKeepOrPlay = !t.onceTimeButtonKeepOrPlay; }},
        {"the ready hand", [](GameplayManager& t) { t.isReadyClickCard = !t.isReadyClickCard; }},
    };
    EXPECT_EQ(TableDigest::Text(nullptr), "none");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        OfflineMatch m(4, 5);
        // The edits use front and pop_back, which need cards in the hands and the pile.
        ASSERT_TRUE(m.PlayUntil([&] { return m.table().isStartGame && m.now() > 8; }));
        const std::string before = TableDigest::Text(&m.table());
        // A digest that varied by itself would pass the inequality checks below.
        EXPECT_EQ(TableDigest::Text(&m.table()), before);
        c.change(m.table());
        const std::string after = TableDigest::Text(&m.table());
        EXPECT_NE(after, before);
        EXPECT_NE(TableDigest::Hash(after), TableDigest::Hash(before));
    }
    // The leading zero must stay, giving 16 lower-case digits.
    EXPECT_EQ(TableDigest::Hex(0x0123456789abcdefull), "0123456789abcdef");
}
