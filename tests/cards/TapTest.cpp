/*
 * Drives a rigged two-seat table through game time and checks what becomes of a tap on a hand
 * card: kept while the hand is not ready yet, dropped when the turn ends, or refused with a shake
 * and a sound. The last test checks the cue that announces the local turn. Every test builds its
 * own table with TwoSeatsWithSound, brings it to the wanted moment and then reads the state of the
 * GameplayManager and the cards. A frame has to run between a tap and the checks of its effect.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio/SoundManager.h"
#include "cards/SortListAnimation.h"
#include "cards/TableFixture.h"
#include "platform/Text.h"
#include "scenes/SceneControllers.h"

namespace vex::test {
namespace {

// In seconds of game time. The start of a kept tap's play is held to this; the lengths of the
// shake and of the cue get 0.02 s instead.
constexpr double kEps = 1e-6;
using V = std::vector<std::string>;

// Two seats, the local seat first: it plays a red 1, the computer seat answers with its blue 1,
// and at the local seat's second turn its red 1s rise while the other reds cannot be played.
std::unique_ptr<Table> TwoSeatsWithSound() {
    TableSetup s;
    s.maxPlayer = 2;
    // Three red 1s, because one is spent on the first move and the others must be left to rise in
    // the second turn. The computer seat holds nothing but blue 1s, so its answer to a red 1 is
    // fixed. On that blue 1 a red 1 matches by number, while red 2 to 5 match neither number nor
    // colour.
    s.pile = Table::Pile({{"1_2", "1_2", "1_2", "2_2", "3_2", "4_2", "5_2"}, Table::Repeat("1_0", 7)},
                         Table::Repeat("9_3", 60));
    s.extra = [](Engine& e) { SceneControllers::Build(e); };
    return Table::WithFirstSeat(s, 0);
}

// Plays the first local move and runs to the moment the table has turned back to the local
// seat; returns that moment (the hand takes taps kHandReadyWait later).
double ToSecondLocalTurn(Table& t) {
    auto& gm = t.gm();
    EXPECT_TRUE(t.PlayLocal([](Card* c) { return c->IdText() == "1_2"; }));
    EXPECT_TRUE(t.RunUntil([&] { return gm.curCard && gm.curCard->IdText() == "1_0"; }));
    // The table starts to turn a moment after the card lands. Until then the flag is still false,
    // and without this wait the next one would end at once, before the turn.
    EXPECT_TRUE(t.RunUntil([&] { return gm.isStartAnimationTableNextTurn; }));
    return t.TimeWhen([&] { return !gm.isStartAnimationTableNextTurn; });
}

// With several equal ids the earliest in the list is returned, and null when the hand has none.
// The list keeps ownership, so the pointer is good only while the card exists.
Card* CardOfHand(GameplayManager& gm, const std::string& id) {
    for (auto& c : gm.listCardPlayer1)
        if (c && c->IdText() == id) return c.get();
    return nullptr;
}

int WrongClicks(Table& t) { return t.host().audio().CountPlayed(SoundManager::Instance->clickWrong); }

TEST(Tap, ARaisedCardTappedBeforeTheHandTakesTapsIsPlayedTheMomentItDoes) {
    auto t = TwoSeatsWithSound();
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    const double stopped = ToSecondLocalTurn(*t);
    ASSERT_FALSE(t->Raised().empty());
    Card* raised = t->Raised().front();
    // Shorter than the 0.25 s the hand waits after the table stops, so the tap below comes too
    // early.
    t->Run(0.1);
    ASSERT_FALSE(gm.isReadyClickCard);
    EXPECT_TRUE(t->TapCard(raised));
    t->host().RunFrame();
    EXPECT_EQ(gm.keptTap.get(), raised) << "the tap is kept, not dropped";
    EXPECT_EQ(gm.listCardPlayer1.size(), 6u);
    // The wait counts from the stop of the table, not from the tap: stopped at 0, tapped at 0.1 s,
    // the card flies at 0.25 s.
    const double flies = t->TimeWhen([&] { return static_cast<bool>(raised->cMoveToTable); }, 1);
    EXPECT_NEAR(flies - stopped, GameplayManager::kHandReadyWait, kEps);
    EXPECT_FALSE(gm.isReadyClickCard) << "the kept tap is this turn's play";
    EXPECT_EQ(WrongClicks(*t), 0);
    EXPECT_TRUE(t->RunUntil([&] { return gm.curCard.get() == raised; }, 2));
}

TEST(Tap, AKeptTapExpiresWhenTheTurnEnds) {
    auto t = TwoSeatsWithSound();
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    ToSecondLocalTurn(*t);
    Card* raised = t->Raised().front();
    EXPECT_TRUE(t->TapCard(raised));
    t->host().RunFrame();
    ASSERT_EQ(gm.keptTap.get(), raised);
    gm.NextTurn(2);  // the turn ends before the hand took taps; two steps lead back to seat 0
    // No frame runs in between, so NextTurn itself has to clear the kept tap.
    EXPECT_FALSE(gm.keptTap);
    ASSERT_TRUE(t->RunUntil([&] { return gm.isReadyClickCard; }, 5));
    // Time for a tap that had survived to start its card moving, since a kept tap plays as soon as
    // the hand is ready.
    t->Run(0.2);
    EXPECT_FALSE(raised->cMoveToTable) << "a tap of an ended turn plays nothing in the next one";
    EXPECT_EQ(gm.listCardPlayer1.size(), 6u);
    EXPECT_TRUE(gm.isReadyClickCard);
}

TEST(Tap, ARefusedTapShakesTheCardInPlaceAndSoundsWrong) {
    struct Case {
        const char* what;
        bool localTurn;  // else during the computer seat's turn
        const char* card;
    };
    // Two grounds for refusal: a red 3 does not fit the blue 1 on the pile, and a red 1 does fit
    // the red 5 just played, but it is not the local seat's turn.
    const Case cases[] = {{"an unplayable card in the local turn", true, "3_2"},
                          {"a playable-looking card in the other seat's turn", false, "1_2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = TwoSeatsWithSound();
        ASSERT_TRUE(t);
        auto& gm = t->gm();
        if (c.localTurn) {
            ToSecondLocalTurn(*t);
            ASSERT_TRUE(t->RunUntil([&] { return gm.isReadyClickCard; }, 1));
        } else {
            ASSERT_TRUE(t->PlayLocal([](Card* x) { return x->IdText() == "5_2"; }));
            // The row has closed the gap of the played card (and lowered the raised ones).
            auto* row = gm.HandAreaOf(0)->GetComponent<SortListAnimation>();
            // The row must be at rest, because the start position read below is later compared
            // exactly. The table must still be turning, so that the computer seat has not moved
            // yet.
            ASSERT_TRUE(
                t->RunUntil([&] { return gm.SeatToPlay() == 1 && gm.isStartAnimationTableNextTurn && !row->c1; }));
        }
        Card* card = CardOfHand(gm, c.card);
        ASSERT_TRUE(card);
        const Vector2 start = card->transform().anchoredPosition();
        const size_t hand = gm.listCardPlayer1.size();
        EXPECT_TRUE(t->TapCard(card));
        t->host().RunFrame();
        EXPECT_TRUE(card->cShake) << "the shake starts with the tap";
        EXPECT_EQ(WrongClicks(*t), 1);
        float widest = 0;
        const double began = t->now();
        // The condition doubles as a probe: it records the widest offset and checks the height
        // before it reports whether the shake is over.
        const bool settled = t->RunUntil(
            [&] {
                Vector2 p = card->transform().anchoredPosition();
                widest = std::max(widest, std::fabs(p.x - start.x));
                EXPECT_EQ(p.y, start.y) << "sideways only";
                return !card->cShake;
            },
            1);
        ASSERT_TRUE(settled);
        EXPECT_NEAR(t->now() - began, Card::kShakeSeconds, 0.02) << "a few tenths of a second of game time";
        // Positions are sampled, so the peak itself may be missed; half the width is enough to
        // prove a real shake.
        EXPECT_GT(widest, Card::kShakeWidth / 2);
        EXPECT_LE(widest, Card::kShakeWidth);
        EXPECT_EQ(card->transform().anchoredPosition().x, start.x) << "back exactly where it was";
        EXPECT_EQ(gm.listCardPlayer1.size(), hand) << "nothing is played";
        EXPECT_FALSE(card->isCanPlay);
    }
}

TEST(Cue, TheLocalTurnIsCuedWhenTheHandTakesTapsAndNeverBlocksATap) {
    auto t = TwoSeatsWithSound();
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    ASSERT_TRUE(gm.yourTurnUI);
    ASSERT_TRUE(t->PlayLocal([](Card* c) { return c->IdText() == "1_2"; }));
    // The computer seat's turn shows no cue.
    ASSERT_TRUE(t->RunUntil([&] { return gm.SeatToPlay() == 1; }));
    t->RunUntil([&] { return gm.SeatToPlay() == 0 && gm.isStartAnimationTableNextTurn; });
    // The turn already belongs to seat 0 while the table is still turning, yet the cue has to wait
    // for the hand.
    EXPECT_FALSE(gm.yourTurnUI->activeSelf());
    const double ready = t->TimeWhen([&] { return gm.isReadyClickCard; });
    EXPECT_TRUE(gm.cYourTurn) << "cued at the moment the hand takes taps";
    EXPECT_TRUE(gm.yourTurnUI->activeSelf());
    EXPECT_EQ(gm.yourTurnUI->GetComponentInChildren<Text>()->text, "YOUR TURN");
    GameObject* plate = gm.SeatMarker(gm.idMainPlayer);
    ASSERT_TRUE(plate);
    float grown = 1;
    // Keeps the largest scale seen in the first half second, as the plate may be back at rest when
    // the wait ends.
    t->RunUntil(
        [&] {
            grown = std::max(grown, plate->transform().localScale.x);
            return t->now() - ready >= 0.5;
        },
        1);
    EXPECT_GT(grown, 1 + GameplayManager::kPlatePulse / 2) << "the local name plate pulses";
    // The banner takes no press: a tap on it reaches whatever lies beneath.
    Vector2 centre = t->host().ScreenPointOf(gm.yourTurnUI.get());
    Component* hit = t->host().engine().HitTest(centre.x, centre.y);
    EXPECT_TRUE(!hit || !hit->gameObject()->IsChildOf(gm.yourTurnUI.get()));
    const double gone = t->TimeWhen([&] { return !gm.cYourTurn; }, 3);
    EXPECT_NEAR(gone - ready, GameplayManager::kYourTurnSeconds, 0.02);
    EXPECT_FALSE(gm.yourTurnUI->activeSelf());
    EXPECT_EQ(plate->transform().localScale, Vector3::one());
    EXPECT_TRUE(t->TapCard(t->Raised().front()));
}

}  // namespace
}  // namespace vex::test
