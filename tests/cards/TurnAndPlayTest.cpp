#include <gtest/gtest.h>

#include "cards/SortListAnimation.h"
#include "cards/TableFixture.h"

namespace vex::test {
namespace {

constexpr double kEps = 1e-6;
using V = std::vector<std::string>;

// Two seats: the computer seat 1 plays first and holds blue numbers; the local seat holds reds.
struct Rig {
    V local = {"1_2", "2_2", "3_2", "4_2", "5_2", "6_2", "7_2"};
    V bot = {"1_0", "2_0", "3_0", "4_0", "5_0", "6_0", "7_0"};
    V pile = Table::Repeat("9_3", 60);
};

std::unique_ptr<Table> RiggedTwoSeats(const Rig& r, int firstSeat) {
    return Table::TwoSeats(r.local, r.bot, r.pile, firstSeat);
}

TEST(Turn, ChangeWaitsForTheTableThenReadiesTheLocalHand) {
    Rig r;
    r.local = {"1_2", "1_2", "2_2", "2_2", "3_2", "3_2", "4_2"};
    auto t = RiggedTwoSeats(r, 0);
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    // The local seat plays a red 1; the computer seat answers with its blue 1.
    ASSERT_TRUE(t->PlayLocal([](Card* c) { return c->IdText() == "1_2"; }));
    Table::Spin spin;
    double landed = t->TimeWhen([&] { return gm.curCard && gm.curCard->IdText() == "1_0"; });
    int counter = gm.idTurnPlayer;
    EXPECT_EQ(gm.SeatToPlay(), 0) << "a number card passes the turn as it lands";
    EXPECT_EQ(counter, 2222 + 2);
    double turning = t->TimeWhen([&] { return static_cast<bool>(gm.cHandleAnimationTableNextTurn); });
    EXPECT_NEAR(turning - landed, 0.1, kEps);
    spin.last = gm.table->transform().localEulerAngles().z;
    double stopped = t->TimeWhen([&] {
        spin.Track(gm);
        return !gm.isStartAnimationTableNextTurn;
    });
    EXPECT_LE(stopped - turning, 1.5 + 0.011);
    EXPECT_NEAR(-spin.total, 180, 0.01) << "two seats: every step is half a turn";
    EXPECT_EQ(t->Raised().size(), 1u) << "the local red 1 rises";
    EXPECT_FALSE(gm.isReadyClickCard);
    // The hand takes taps 0.25 s after the table stops (a tap before is kept: TapTest).
    Card* raised = t->Raised().front();
    double ready = t->TimeWhen([&] { return gm.isReadyClickCard; });
    EXPECT_NEAR(ready - stopped, 0.25, kEps);
    EXPECT_TRUE(gm.onceTimeDrawCard);
    EXPECT_TRUE(t->TapCard(raised));
    t->host().RunFrame();
    EXPECT_FALSE(gm.isReadyClickCard);
    EXPECT_TRUE(t->RunUntil([&] { return gm.listCardPlayer1.size() == 5u; }, 1));
}

TEST(Turn, ComputerMoveComesHalfASecondAfterTheTableStops) {
    auto t = RiggedTwoSeats(Rig{}, 0);
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    ASSERT_TRUE(t->PlayLocal());
    ASSERT_TRUE(t->RunUntil([&] { return gm.SeatToPlay() == 1 && gm.isStartAnimationTableNextTurn; }));
    double stopped = t->TimeWhen([&] { return !gm.isStartAnimationTableNextTurn; });
    size_t used = gm.listIdUsedCard.size();
    double played = t->TimeWhen([&] { return gm.listIdUsedCard.size() != used; });
    EXPECT_NEAR(played - stopped, 0.5, kEps);
}

TEST(Draw, ForcedDrawOfAnUnplayableCardPassesTheTurn1665SecondsLater) {
    Rig r;
    r.local = {"1_2", "1_2", "1_2", "1_2", "1_2", "1_2", "1_2"};
    r.bot = Table::Repeat("8_0", 7);
    r.pile = Table::Repeat("3_1", 40);  // green 3: never matches blue 8 nor red 1
    auto t = RiggedTwoSeats(r, 1);
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    ASSERT_TRUE(t->RunUntil([&] { return gm.SeatToPlay() == 0 && gm.isStartAnimationTableNextTurn; }));
    double stopped = t->TimeWhen([&] { return !gm.isStartAnimationTableNextTurn; });
    EXPECT_EQ(gm.listIdCardPlayer1.size(), 8u) << "the draw starts as the table stops";
    EXPECT_EQ(gm.listCardPlayer1.size(), 8u);
    EXPECT_EQ(gm.listIdCardPlayer1.back(), "3_1");
    EXPECT_EQ(gm.listIdWattingCard.size(), 39u);
    int counter = gm.idTurnPlayer;
    double passed = t->TimeWhen([&] { return gm.idTurnPlayer != counter; });
    EXPECT_NEAR(passed - stopped, 1.665, kEps);
    EXPECT_FALSE(gm.keepOrPlayUI->activeSelf());
    EXPECT_NE(gm.listCardPlayer1.back()->typeCard, Card::TypeCard::None) << "the drawn card turned face up";
}

// Forced draw of a playable card by the local seat: the panel offers keep and play.
std::unique_ptr<Table> OfferedDraw() {
    Rig r;
    r.local = {"1_2", "1_2", "1_2", "1_2", "1_2", "1_2", "1_2"};
    r.bot = Table::Repeat("8_0", 7);
    r.pile = Table::Repeat("3_0", 40);  // blue 3 matches the blue 8
    auto t = RiggedTwoSeats(r, 1);
    if (!t) return t;
    auto& gm = t->gm();
    t->RunUntil([&] {
        auto* group = gm.keepOrPlayUI->GetComponent<CanvasGroup>();
        return gm.keepOrPlayUI->activeInHierarchy() && group->alpha >= 0.99f && gm.onceTimeButtonKeepOrPlay;
    });
    return t;
}

TEST(Draw, KeepLeavesTheDrawnCardInTheHandAndPassesTheTurn) {
    auto t = OfferedDraw();
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    ASSERT_EQ(gm.listIdCardPlayer1.size(), 8u);
    Card* drawn = gm.listCardPlayer1.back().get();
    EXPECT_EQ(drawn->IdText(), "3_0");
    EXPECT_TRUE(drawn->sign->activeSelf()) << "the drawn card turned face up and rose";
    int counter = gm.idTurnPlayer;
    EXPECT_TRUE(t->Press("Canvas/KeepOrPlay/Keep"));
    t->host().RunFrame();
    EXPECT_EQ(gm.idTurnPlayer, counter + 1);
    t->Press("Canvas/KeepOrPlay/Keep");
    t->host().RunFrame();
    EXPECT_EQ(gm.idTurnPlayer, counter + 1) << "one press per showing";
    t->Run(0.7);
    EXPECT_EQ(gm.listCardPlayer1.size(), 8u);
    auto* row = gm.listPosCardPlayer[0]->GetComponent<SortListAnimation>();
    EXPECT_NEAR(drawn->transform().anchoredPosition().y, 0, 1e-3) << "the row was laid out again";
    EXPECT_NEAR(drawn->transform().anchoredPosition().x, row->listTargetPos.back().x, 1e-3);
    EXPECT_FALSE(gm.keepOrPlayUI->activeSelf());
}

TEST(Draw, PlaySendsTheDrawnCardToThePile) {
    auto t = OfferedDraw();
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    EXPECT_TRUE(t->Press("Canvas/KeepOrPlay/Play"));
    ASSERT_TRUE(t->RunUntil([&] { return gm.curCard && gm.curCard->IdText() == "3_0"; }, 3));
    EXPECT_EQ(gm.listIdCardPlayer1.size(), 7u);
    EXPECT_EQ(gm.SeatToPlay(), 1);
}

// A long frame (the clock takes at most 1/3 s) just before the drawn card's turn-over is due: the
// turn-over starts late and still runs when the offer's 0.9 s are up. The offer waits for the face.
TEST(Draw, AfterALongFrameTheOfferWaitsForTheDrawnCardToTurnFaceUp) {
    Rig r;
    r.local = Table::Repeat("1_2", 7);
    r.bot = Table::Repeat("8_0", 7);
    r.pile = Table::Repeat("3_0", 40);
    auto t = RiggedTwoSeats(r, 1);
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    double drawn = t->TimeWhen([&] { return gm.listCardPlayer1.size() == 8u; }, 10);
    ASSERT_GE(drawn, 0);
    const double scan = drawn + GameplayManager::kDealStep;
    t->Run(scan + 0.45 - t->now());
    t->host().RunFrame(1.0 / 3);
    double shown = t->TimeWhen([&] { return gm.keepOrPlayUI->activeSelf(); }, 3);
    ASSERT_GE(shown, 0);
    EXPECT_NE(gm.listCardPlayer1.back()->typeCard, Card::TypeCard::None);
    ASSERT_TRUE(t->Press("Canvas/KeepOrPlay/Play"));
    ASSERT_TRUE(t->RunUntil([&] { return gm.curCard && gm.curCard->IdText() == "3_0"; }, 3)) << "the card landed";
    EXPECT_EQ(gm.SeatToPlay(), 1);
    EXPECT_EQ(gm.listIdCardPlayer1, V(7, "1_2"));
    EXPECT_EQ(gm.listCardPlayer1.size(), 7u);
}

TEST(Play, DrawPileTakesBackTheDiscardListAtTenIds) {
    Rig r;
    r.local = {"8_0", "9_0", "1_2", "1_2", "1_2", "1_2", "1_2"};
    r.bot = Table::Repeat("2_3", 7);    // yellow 2: never matches blue
    r.pile = Table::Repeat("5_1", 11);  // green 5: never matches either hand
    auto t = RiggedTwoSeats(r, 0);
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    ASSERT_TRUE(t->PlayLocal([](Card* c) { return c->IdText() == "8_0"; }));
    t->host().RunFrame();
    EXPECT_EQ(gm.listIdUsedCard, V{"8_0"}) << "11 ids left: no refill";
    EXPECT_EQ(gm.listIdWattingCard.size(), 11u);
    // The computer seat draws an unplayable card; then the local seat plays its blue 9.
    ASSERT_TRUE(t->RunUntil([&] { return gm.listIdWattingCard.size() == 10u; }));
    ASSERT_TRUE(t->PlayLocal([](Card* c) { return c->IdText() == "9_0"; }));
    t->host().RunFrame();
    EXPECT_TRUE(gm.listIdUsedCard.empty());
    ASSERT_EQ(gm.listIdWattingCard.size(), 12u);
    EXPECT_EQ(gm.listIdWattingCard[10], "8_0");
    EXPECT_EQ(gm.listIdWattingCard[11], "9_0") << "the card just played is returned too, in play order";
}

TEST(Draw, AnEmptyPileTakesBackTheDiscardListFirst) {
    Rig r;
    r.local = {"8_0", "1_2", "1_2", "1_2", "1_2", "1_2", "1_2"};
    r.bot = Table::Repeat("2_3", 7);
    r.pile = Table::Repeat("5_1", 11);
    auto t = RiggedTwoSeats(r, 0);
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    ASSERT_TRUE(t->PlayLocal([](Card* c) { return c->IdText() == "8_0"; }));
    // Eleven unplayable forced draws empty the pile with the blue 8 still on the discard list.
    ASSERT_TRUE(t->RunUntil([&] { return gm.listIdWattingCard.empty(); }, 120));
    EXPECT_EQ(gm.listIdUsedCard, V{"8_0"});
    int drawer = 1 - gm.SeatToPlay();  // the seat after the one that took the last card
    ASSERT_TRUE(t->RunUntil([&] { return gm.listIdUsedCard.empty(); }, 10));
    EXPECT_EQ(gm.SeatToPlay(), drawer);
    EXPECT_EQ(gm.IdListOf(drawer).back(), "8_0");
    EXPECT_FALSE(t->host().LogContains("takes no card"));
}

TEST(Draw, WithNothingToTakeTheSeatDrawsNoCardAndTheTurnPasses) {
    Rig r;
    r.local = {"8_0", "1_2", "1_2", "1_2", "1_2", "1_2", "1_2"};
    r.bot = Table::Repeat("2_3", 7);
    r.pile = {};  // every id is in a hand
    auto t = RiggedTwoSeats(r, 0);
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    ASSERT_TRUE(t->PlayLocal([](Card* c) { return c->IdText() == "8_0"; }));
    // The play's refill puts the blue 8 back on the draw pile; the computer seat draws and plays it.
    ASSERT_TRUE(t->RunUntil(
        [&] { return gm.SeatToPlay() == 0 && gm.onceTimeButtonKeepOrPlay && gm.keepOrPlayUI->activeSelf(); }, 30));
    EXPECT_EQ(gm.listIdCardPlayer1.back(), "8_0") << "the local seat drew the blue 8 back";
    ASSERT_TRUE(t->Press("Canvas/KeepOrPlay/Keep"));
    // Seat 1 finds nothing to take anywhere: no card, and the turn passes as after an unplayable draw.
    ASSERT_TRUE(t->RunUntil([&] { return gm.SeatToPlay() == 1 && !gm.isStartAnimationTableNextTurn; }, 5));
    ASSERT_TRUE(gm.listIdWattingCard.empty());
    ASSERT_TRUE(gm.listIdUsedCard.empty());
    double stopped = t->now();
    size_t hand = gm.listIdCardPlayer2.size();
    int counter = gm.idTurnPlayer;
    double passed = t->TimeWhen([&] { return gm.idTurnPlayer != counter; }, 5);
    EXPECT_NEAR(passed - stopped, 1.665, kEps);
    EXPECT_EQ(gm.listIdCardPlayer2.size(), hand);
    EXPECT_EQ(gm.listCardPlayer2.size(), hand);
    EXPECT_TRUE(t->host().LogContains("takes no card"));
}

TEST(Draw, TapOnTheDrawPileOnlyInTheLocalTurnAndOnce) {
    auto t = RiggedTwoSeats(Rig{}, 0);
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    ASSERT_TRUE(t->RunUntil([&] { return t->LocalReady(); }));
    size_t pile = gm.listIdWattingCard.size();
    EXPECT_TRUE(t->Press("Canvas/DrawPile"));
    t->host().RunFrame();
    EXPECT_EQ(gm.listIdWattingCard.size(), pile - 1);
    t->Press("Canvas/DrawPile");
    t->host().RunFrame();
    EXPECT_EQ(gm.listIdWattingCard.size(), pile - 1) << "a second tap in the same turn is ignored";
    // The chosen draw takes back every raised card; only the drawn card may be played now.
    t->Run(0.2);
    EXPECT_TRUE(t->Raised().empty()) << "a chosen draw takes back every raised card";
}

// The local seat's forced draw gave a playable card; the test stops as soon as the draw pile
// takes a tap again, before that card has turned over. The pile holds `pile`.
std::unique_ptr<Table> RightAfterAForcedDraw(V pile) {
    Rig r;
    r.local = Table::Repeat("1_2", 7);
    r.bot = Table::Repeat("8_0", 7);
    r.pile = std::move(pile);
    auto t = RiggedTwoSeats(r, 1);
    if (!t) return t;
    auto& gm = t->gm();
    if (!t->RunUntil([&] { return gm.SeatToPlay() == 0 && gm.listCardPlayer1.size() == 8u && gm.onceTimeDrawCard; }))
        return nullptr;
    return t;
}

TEST(Draw, ATapRightAfterAForcedDrawLeavesNoDrawnCardFaceDown) {
    auto t = RightAfterAForcedDraw(Table::Repeat("3_0", 40));  // blue 3s: every draw is playable
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    ASSERT_EQ(gm.listCardPlayer1.back()->typeCard, Card::TypeCard::None) << "the forced card is still face down";
    ASSERT_TRUE(t->Press("Canvas/DrawPile"));
    t->Run(3);
    ASSERT_EQ(gm.listCardPlayer1.size(), 9u);
    GameObject* row = gm.listPosCardPlayer[gm.idPosCardPlayer1].get();
    for (size_t i = 0; i < gm.listCardPlayer1.size(); ++i) {
        Card* c = gm.listCardPlayer1[i].get();
        ASSERT_TRUE(c);
        EXPECT_NE(c->typeCard, Card::TypeCard::None) << "card " << i << " stayed face down";
        EXPECT_TRUE(c->button) << "card " << i << " takes no tap";
        EXPECT_EQ(c->gameObject()->parent(), row) << "card " << i << " is not in the hand row";
        EXPECT_EQ(c->IdText(), gm.listIdCardPlayer1[i]);
    }
}

TEST(Draw, ATapWhileTheOfferFadesInStopsTheOffer) {
    // The forced draw gives a blue 3 (playable), the chosen draw a green 5 (not), and so on.
    V pile = {"3_0"};
    for (int i = 0; i < 40; ++i) pile.push_back("5_1");
    auto t = RightAfterAForcedDraw(pile);
    ASSERT_TRUE(t);
    auto& gm = t->gm();
    ASSERT_FALSE(gm.keepOrPlayUI->activeSelf()) << "the offer is still on its way";
    ASSERT_TRUE(t->Press("Canvas/DrawPile"));
    const double tapped = t->now();
    bool shown = false, passed = false;
    ASSERT_TRUE(t->RunUntil(
        [&] {
            shown |= gm.keepOrPlayUI->activeSelf();
            passed |= gm.SeatToPlay() == 1;
            return passed && t->now() > tapped + 4;
        },
        10));
    EXPECT_FALSE(shown) << "the offer of the first drawn card came up after the second draw";
}

TEST(Draw, AFreshOfferStartsFromAHiddenPanel) {
    auto t = Table::Quiet(2);
    auto& gm = t->gm();
    auto* group = gm.keepOrPlayUI->GetComponent<CanvasGroup>();
    gm.ShowKeepOrPlay(1);
    ASSERT_TRUE(t->RunUntil([&] { return gm.keepOrPlayUI->activeSelf() && group && group->alpha > 0.5f; }, 3));
    // Hidden while it shows: the alpha only falls from here on.
    gm.ShowKeepOrPlay(0);
    float last = group->alpha;
    bool rose = false;
    ASSERT_TRUE(t->RunUntil(
        [&] {
            rose |= group->alpha > last + 1e-6f;
            last = group->alpha;
            return group->alpha < 0.6f;
        },
        2));
    EXPECT_FALSE(rose) << "the fade-in went on after the panel was told to hide";
    // A new offer half-way through the fade-out: the panel is away until the new offer shows.
    gm.ShowKeepOrPlay(1);
    t->host().RunFrame();
    EXPECT_FALSE(gm.keepOrPlayUI->activeSelf()) << "a half-faded panel waits for the new offer";
    t->Run(0.8);
    EXPECT_FALSE(gm.keepOrPlayUI->activeSelf());
    ASSERT_TRUE(t->RunUntil([&] { return gm.keepOrPlayUI->activeSelf() && group->alpha >= 0.99f; }, 3));
}

}  // namespace
}  // namespace vex::test
