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
    const Case cases[] = {
        {1080, 1440, 52.0f}, {900, 1950, 40.0f}, {1000, 1750, 45.99f}, {1080, 3000, 40.0f}, {1200, 900, 52.0f}};
    for (const Case& c : cases) {
        TableSetup s;
        s.width = c.width;
        s.height = c.height;
        Table t(s);
        t.host().RunFrame();
        EXPECT_NEAR(t.gm().originDistance, c.spacing, 0.005f) << c.width << "x" << c.height;
        for (auto& area : t.gm().listPosCardPlayer)
            EXPECT_NEAR(area->GetComponent<SortListAnimation>()->distance, c.spacing, 0.005f);
    }
}

TEST(Seats, SeatOfATurnCounter) {
    struct Case {
        int counter, seats, seat;
    };
    const Case cases[] = {{4447, 4, 3}, {3331, 3, 1}, {2222, 2, 0}, {4443, 4, 3},
                          {4448, 4, 0}, {-5, 4, 1},   {3335, 3, 2}};
    for (const Case& c : cases) EXPECT_EQ(GameplayManager::SeatOfCounter(c.counter, c.seats), c.seat) << c.counter;
}

TEST(Seats, LeagueMarkersShowTheRoundsCountries) {
    struct Case {
        int ownPos;
        int countries[4];      // CountryInRound 2 Pos p
        const char* icons[4];  // expected icon of markers 0..3
    };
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

}  // namespace
}  // namespace vex::test
