/*
 * Checks how a table is set up before the first move: the seat count, the hand areas and their
 * spacing, the name markers, the turn of the table towards the local seat, and the taking of a
 * deal sent from outside. Choices go into a TableSetup, which has to be complete before the Table
 * is built from it. The seat count is settled once the Table exists, while the tests of the
 * layout, the markers and the deal first run one frame for the start step.
 */
#include <gtest/gtest.h>

#include "cards/SortListAnimation.h"
#include "cards/TableFixture.h"
#include "platform/Image.h"

namespace vex::test {
namespace {

TEST(Seats, CountFollowsTheModeAndTheStoredChoice) {
    struct Case {
        int typeGame, maxPlayerStored, seats;
    };
    // Quick and private matches follow the stored choice; the league and random online rows get 4
    // seats whatever is stored. The unusable choices 0 and 7 fall back to 4.
    const Case cases[] = {
        {StoredKeys::QuickMatch, 2, 2}, {StoredKeys::QuickMatch, 3, 3},   {StoredKeys::QuickMatch, 4, 4},
        {StoredKeys::League, 2, 4},     {StoredKeys::OnlineRandom, 3, 4}, {StoredKeys::OnlinePrivate, 3, 3},
        {StoredKeys::QuickMatch, 0, 4}, {StoredKeys::QuickMatch, 7, 4},
    };
    for (const Case& c : cases) {
        TableSetup s;
        s.typeGame = c.typeGame;
        s.maxPlayer = c.maxPlayerStored;
        Table t(s);
        EXPECT_EQ(t.gm().maxPlayer, c.seats) << "type " << c.typeGame << " stored " << c.maxPlayerStored;
        // SizeRoom holds the count in use, not the choice: a league with 2 stored reads back 4.
        EXPECT_EQ(t.host().preferences().GetInt(StoredKeys::SizeRoom), c.seats);
        if ((c.maxPlayerStored < 2 || c.maxPlayerStored > 4) && c.typeGame == StoredKeys::QuickMatch) {
            EXPECT_TRUE(t.host().LogContains("is not 2, 3 or 4"));
        }
    }
}

TEST(Seats, StartStepSeatsTheTableAndDealsTheIds) {
    struct Case {
        int seats, counter, pos2;
        bool two, many, fourth;
    };
    // Each counter leaves remainder 0 when divided by its seat count (2222 by 2, 3333 by 3, 4444
    // by 4), which stands for the first seat. With two seats the second hand lies in area 2,
    // otherwise in area 1.
    const Case cases[] = {
        {2, 2222, 2, true, false, false}, {3, 3333, 1, false, true, false}, {4, 4444, 1, false, true, true}};
    for (const Case& c : cases) {
        TableSetup s;
        s.maxPlayer = c.seats;
        Table t(s);
        t.host().RunFrame();  // the start step
        auto& gm = t.gm();
        EXPECT_EQ(gm.idTurnPlayer, c.counter);
        EXPECT_EQ(gm.idPosCardPlayer2, c.pos2);
        EXPECT_EQ(gm.name2PlayerUI->activeSelf(), c.two);
        EXPECT_EQ(gm.name34PlayerUI->activeSelf(), c.many);
        if (c.many) {
            EXPECT_EQ(gm.name34PlayerUI->GetChild(3)->activeSelf(), c.fourth);
        }
        // All four id lists get seven cards even at a table of two, so the draw pile is 108 - 28 =
        // 80 for any seat count.
        for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(gm.IdListOf(seat).size(), 7u);
        EXPECT_EQ(gm.listIdWattingCard.size(), 80u);
        EXPECT_FLOAT_EQ(gm.table->transform().localEulerAngles().z, 0.0f);
    }
}

TEST(Seats, HandSpacingFollowsTheScreenShape) {
    struct Case {
        int width, height;
        float spacing;
    };
    // Spacing falls as height / width grows: 52 at 1440 / 1080 = 1.33 and 40 at 1950 / 900 = 2.17.
    // The ratio 1.75 lies about halfway and gives 45.99. Beyond both ends the value is held, so
    // 1080x3000 stays at 40 and 1200x900 at 52.
    const Case cases[] = {
        {1080, 1440, 52.0f}, {900, 1950, 40.0f}, {1000, 1750, 45.99f}, {1080, 3000, 40.0f}, {1200, 900, 52.0f}};
    for (const Case& c : cases) {
        TableSetup s;
        s.width = c.width;
        s.height = c.height;
        Table t(s);
        t.host().RunFrame();
        EXPECT_NEAR(t.gm().originDistance, c.spacing, 0.005f) << c.width << "x" << c.height;
        // The rows are laid out from their own distance, so the value has to reach every area and
        // not just the manager.
        for (auto& area : t.gm().listPosCardPlayer)
            EXPECT_NEAR(area->GetComponent<SortListAnimation>()->distance, c.spacing, 0.005f);
    }
}

TEST(Seats, LeagueMarkersShowTheRoundsCountries) {
    struct Case {
        int ownPos;
        int countries[4];      // CountryInRound 2 Pos p
        const char* icons[4];  // expected icon of markers 0..3
    };
    // The position holding -1 is the local player's and goes to marker 0 with the logo. The others
    // fill markers 1 to 3 in position order, not counted round from the own seat: with -1 at
    // position 2, positions 0, 1 and 3 give flags 4, 11 and 0.
    const Case cases[] = {
        {0, {-1, 5, 7, 9}, {"icon-my-logo", "flag-5", "flag-7", "flag-9"}},
        {2, {4, 11, -1, 0}, {"icon-my-logo", "flag-4", "flag-11", "flag-0"}},
    };
    for (const Case& c : cases) {
        TableSetup s;
        s.typeGame = StoredKeys::League;
        s.maxPlayer = 2;  // ignored by the league
        s.prefs = [&](PreferenceStore& p) {
            p.SetInt(StoredKeys::CurRoundLeague, 2);
            for (int pos = 0; pos < 4; ++pos) p.SetInt(StoredKeys::CountryInRound(2, pos), c.countries[pos]);
        };
        s.extra = [](Engine& e) {
            auto* store = e.CreateObject("DatabaseCountry")->AddComponent<DatabaseCountry>();
            // Icon i is named after its index, so an expected sprite tells which country number
            // was looked up.
            for (int i = 0; i < 15; ++i) store->listIconCountry.push_back("flag-" + std::to_string(i));
            store->listNameCountry.resize(15, "Country");
        };
        Table t(s);
        t.host().RunFrame();
        ASSERT_EQ(t.gm().maxPlayer, 4);
        for (int m = 0; m < 4; ++m) {
            GameObject* icon = t.gm().name34PlayerUI->GetChild(m)->GetChild(0);
            EXPECT_EQ(icon->GetComponent<Image>()->sprite, c.icons[m]) << "marker " << m;
        }
    }
}

TEST(Seats, OnlineSeatLayoutTurnsTheTableToTheLocalSeat) {
    TableSetup s;
    s.maxPlayer = 3;
    s.isBot = false;
    Table t(s);
    t.host().RunFrame();
    auto& gm = t.gm();
    ASSERT_TRUE(gm.ApplySeatLayout(1));
    // The local seat 1 moves to area 0, seat 2 to area 1 and seat 0 to area 2.
    EXPECT_EQ((std::array<int, 4>{gm.idPosCardPlayer1, gm.idPosCardPlayer2, gm.idPosCardPlayer3, gm.idPosCardPlayer4}),
              (std::array<int, 4>{2, 0, 1, 3}))
        << "three seats: the fourth area keeps its place";
    EXPECT_NEAR(gm.table->transform().localEulerAngles().z, 180.0f, 1e-3f);  // -180
    // Seats count from 0, so a table of three ends at seat 2. The refused call must leave the
    // layout of the accepted one in place, which the last line checks on the second seat.
    EXPECT_FALSE(gm.ApplySeatLayout(3));
    EXPECT_TRUE(t.host().LogContains("seat 3 is not a seat of a table of 3"));
    EXPECT_EQ(gm.idPosCardPlayer2, 0);
}

TEST(Seats, AReceivedDealIsTakenWholeOrRefused) {
    TableSetup s;
    s.isBot = false;
    Table t(s);
    t.host().RunFrame();
    auto& gm = t.gm();
    // A client that has not dealt: empty lists until the deal arrives.
    gm.listIdWattingCard.clear();
    for (int seat = 0; seat < 4; ++seat) gm.IdListOf(seat).clear();
    // A known value, so that a refused deal which still wrote its 4446 would show.
    gm.idTurnPlayer = 0;
    const std::vector<std::string> deck = TableRules::Deck();
    // The end index is left out: 0 to 28 gives four hands of seven, and 28 to 108 the pile of 80.
    auto slice = [&](int from, int to) { return std::vector<std::string>(deck.begin() + from, deck.begin() + to); };

    std::vector<std::string> twice = slice(28, 108);
    // All the list sizes stay right, so only a count of the ids themselves can expose this deal.
    twice[0] = twice[1];  // one id dealt once more than the deck holds it, another missing
    EXPECT_FALSE(gm.SyncDataBeforePlayGameForMasterClient(4446, twice, slice(0, 7), slice(7, 14), slice(14, 21),
                                                          slice(21, 28), false));
    EXPECT_TRUE(t.host().LogContains("the deal is refused"));
    EXPECT_TRUE(gm.listIdWattingCard.empty());
    for (int seat = 0; seat < 4; ++seat) EXPECT_TRUE(gm.IdListOf(seat).empty());
    EXPECT_EQ(gm.idTurnPlayer, 0);

    ASSERT_TRUE(gm.SyncDataBeforePlayGameForMasterClient(4446, slice(28, 108), slice(0, 7), slice(7, 14), slice(14, 21),
                                                         slice(21, 28), false));
    EXPECT_EQ(gm.idTurnPlayer, 4446);
    // 4446 leaves remainder 2 when divided by 4, and counting from 0 that is the third player.
    EXPECT_EQ(gm.turn, GameplayManager::Turn::Player3);
    // Compared as a list, so the pile must keep the order it was sent in; a reshuffle on arrival
    // would fail here.
    EXPECT_EQ(gm.listIdWattingCard, slice(28, 108));
    EXPECT_EQ(gm.listIdCardPlayer4, slice(21, 28));

    // The master client's own deal is taken as any other: the table becomes the deal again.
    ASSERT_TRUE(gm.SyncDataBeforePlayGameForMasterClient(4444, slice(28, 108), slice(0, 7), slice(7, 14), slice(14, 21),
                                                         slice(21, 28), true));
    EXPECT_EQ(gm.turn, GameplayManager::Turn::Player1);
    // The second deal replaces the first: adding to the lists would give 160 and 14.
    EXPECT_EQ(gm.listIdWattingCard.size(), 80u);
    EXPECT_EQ(gm.listIdCardPlayer1.size(), 7u);
}

}  // namespace
}  // namespace vex::test
