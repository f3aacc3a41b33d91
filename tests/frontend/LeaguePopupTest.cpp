/*
 * Checks how a league of five rounds with four seats each is drawn, stored and shown in the menu's
 * league panel. The draw writes a country or the player's own mark for each seat into the
 * preferences, and the panel's labels, tints and marks are compared with those stored values. The
 * fixture's tests work through the menu: it must be opened before the panel, and reloaded after
 * the current round is changed in the store. The LeagueDraw tests call the draw on a bare popup,
 * with a country list of a chosen length.
 */
#include <gtest/gtest.h>

#include <set>

#include "cards/TableRules.h"
#include "frontend/DatabaseCountry.h"
#include "frontend/LeaguePopup.h"
#include "hosts/headless/HeadlessHost.h"
#include "keys/StoredKeys.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "scenes/GameScenes.h"

using namespace vex;
using K = StoredKeys;

namespace {

struct League : ::testing::Test {
    HeadlessHost host;
    // Refers into the host, so it has to be declared after it.
    PreferenceStore& prefs = host.preferences();

    void OpenMenu() {
        // Without this the menu would open its name panel, which lies over the play button and
        // blocks OpenPanel. It must be stored before the scene loads.
        prefs.SetString(K::FirstPlayername, "OK");
        GameScenes::Register(host.engine());
        host.LoadScene("MainMenu");
        // Leaves time for the menu to fade in before anything is pressed.
        host.RunGameSeconds(2.1);
    }
    // Needs the menu open and still in league mode. A failed ASSERT leaves only this helper, so
    // the calling test runs on.
    void OpenPanel() {
        ASSERT_TRUE(host.Press("Canvas/ButtonPlay"));  // league mode
        host.RunFrame();
        ASSERT_TRUE(host.Find("Canvas/PanelLeague")->activeInHierarchy());
    }
    // Twenty values in round order: seat p of round r is at index 4 * r + p.
    std::vector<int> Stored() {
        std::vector<int> all;
        for (int r = 0; r < 5; ++r)
            for (int p = 0; p < 4; ++p) all.push_back(prefs.GetInt(K::CountryInRound(r, p)));
        return all;
    }
    // The slot's first child holds the label and its second the mark; Label and Marked rely on
    // that order.
    GameObject* Slot(int round, int pos) {
        return host.Find("Canvas/PanelLeague/ListRound/Round" + std::to_string(round) + "/Slot" + std::to_string(pos));
    }
    std::string Label(int round, int pos) { return Slot(round, pos)->GetChild(0)->GetComponent<Text>()->text; }
    Color Tint(int round, int pos) { return Slot(round, pos)->GetComponent<Image>()->color; }
    bool Marked(int round, int pos) { return Slot(round, pos)->GetChild(1)->activeSelf(); }
    // Gives -1 when the round does not hold the player.
    int OwnSeat(int round) {
        for (int p = 0; p < 4; ++p)
            if (prefs.GetInt(K::CountryInRound(round, p)) == K::kOwnSeat) return p;
        return -1;
    }
};

// Every round holds the player once and three countries; the fifteen countries are distinct.
void ExpectAWholeLeague(PreferenceStore& prefs, int countries, bool distinct) {
    // A multiset keeps repeats, so its size counts filled seats, 5 * 3 = 15, while the set built
    // from it below counts different countries.
    std::multiset<int> seen;
    for (int r = 0; r < 5; ++r) {
        int own = 0;
        for (int p = 0; p < 4; ++p) {
            const int c = prefs.GetInt(K::CountryInRound(r, p));
            if (c == K::kOwnSeat)
                ++own;
            else {
                EXPECT_GE(c, 0);
                EXPECT_LT(c, countries);
                seen.insert(c);
            }
        }
        EXPECT_EQ(own, 1) << "round " << r;
    }
    EXPECT_EQ(seen.size(), 15u);
    if (distinct) {
        EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), 15u);
    }
}

}  // namespace

TEST_F(League, TheFirstOpeningDrawsALeagueAndReopeningShowsTheSameOne) {
    OpenMenu();
    // The flag says that a draw is due. Opening the panel makes the draw and clears the flag, and
    // that is what keeps the next opening from drawing again.
    EXPECT_EQ(prefs.GetString(K::IsCreateNewLeague), "OK");
    OpenPanel();
    EXPECT_EQ(prefs.GetString(K::IsCreateNewLeague), "");
    ExpectAWholeLeague(prefs, DatabaseCountry::Instance->CountryCount(), true);
    const std::vector<int> drawn = Stored();
    // The first seat of round 1 that is not the player's: seat 0, or seat 1 if the player sits at
    // 0.
    const std::string firstRival = Label(1, OwnSeat(1) == 0 ? 1 : 0);

    // Closed and opened again in this visit, and in the next visit: no new draw.
    ASSERT_TRUE(host.Press("Canvas/PanelLeague/ButtonClose"));
    // A panel takes half a second to close, so the next press has to wait for it.
    host.RunGameSeconds(0.6);
    OpenPanel();
    EXPECT_EQ(Stored(), drawn);
    // Loading the scene again builds the panel afresh, so the same league can only come from the
    // preferences.
    host.LoadScene("MainMenu");
    host.RunGameSeconds(2.1);
    OpenPanel();
    EXPECT_EQ(Stored(), drawn);
    EXPECT_EQ(Label(1, OwnSeat(1) == 0 ? 1 : 0), firstRival);
}

TEST_F(League, TheRowsOfRoundTwo) {
    OpenMenu();
    OpenPanel();  // draws
    // The round is moved on after the draw and then the menu is loaded again to show it. Round 2
    // has no result stored, so the menu does not advance or end the league on loading.
    prefs.SetInt(K::CurRoundLeague, 2);
    host.LoadScene("MainMenu");
    host.RunGameSeconds(2.1);
    OpenPanel();
    const Color white{1, 1, 1, 1}, faded = LeaguePopup::kSlotPassed, dark = LeaguePopup::kSlotEmpty;
    for (int r = 0; r < 5; ++r) {
        GameObject* row = host.Find("Canvas/PanelLeague/ListRound/Round" + std::to_string(r));
        // Children 5 and 6 of a row are shown for the current round alone; child 4 is the image
        // that takes the active or inactive colour.
        EXPECT_EQ(row->GetChild(5)->activeSelf(), r == 2) << r;
        EXPECT_EQ(row->GetChild(6)->activeSelf(), r == 2) << r;
        auto* popup = host.Find("Canvas/PanelLeague")->GetComponent<LeaguePopup>();
        EXPECT_EQ(row->GetChild(4)->GetComponent<Image>()->color, r == 2 ? popup->activeColor : popup->inactiveColor);
        const int own = OwnSeat(r);
        for (int p = 0; p < 4; ++p) {
            const int c = prefs.GetInt(K::CountryInRound(r, p));
            if (p == own) {
                // In rounds 0 to 2 the player has arrived and reads "YOU". In the later rounds the
                // seat is still empty and shows the place needed to pass: second in round 3, first
                // in round 4.
                EXPECT_EQ(Label(r, p), r <= 2 ? "YOU" : r == 3 ? "2ND" : "1ST") << r;
                EXPECT_EQ(Tint(r, p), r <= 2 ? white : dark) << r;
                if (r <= 2) {
                    EXPECT_EQ(Slot(r, p)->GetComponent<Image>()->sprite, "icon-my-logo");
                }
                EXPECT_FALSE(Marked(r, p));
            } else {
                EXPECT_EQ(Label(r, p), DatabaseCountry::Instance->listNameCountry[c]) << r << p;
                EXPECT_EQ(Slot(r, p)->GetComponent<Image>()->sprite, DatabaseCountry::Instance->listIconCountry[c]);
                // Rivals of the rounds already passed are faded and marked; those of the current
                // and later rounds stay white.
                EXPECT_EQ(Tint(r, p), r < 2 ? faded : white) << r << p;
                EXPECT_EQ(Marked(r, p), r < 2) << r << p;
            }
        }
    }
}

// Every round tells the place it needs, the first one too, and it is the place the result is
// judged by.
TEST_F(League, EveryRoundShowsThePlaceItNeeds) {
    const char* const places[] = {"3RD", "3RD", "2ND", "2ND", "1ST"};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(LeaguePopup::PlaceNeeded(r), places[r]) << r;
        // The text begins with its digit, so "3RD" gives '3' - '0' = 3, the number the table rules
        // use.
        EXPECT_EQ(LeaguePopup::PlaceNeeded(r)[0] - '0', TableRules::QualifyingPlace(r)) << r;
    }
    // A round past the last has no place to show.
    EXPECT_EQ(LeaguePopup::PlaceNeeded(5), "");
    OpenMenu();
    OpenPanel();
    for (int r = 0; r < 5; ++r) {
        const std::string row = "Canvas/PanelLeague/ListRound/Round" + std::to_string(r);
        EXPECT_EQ(host.Find(row + "/Marker/Place")->GetComponent<Text>()->text, places[r]) << r;
        // Round 1 is current: its seat is the player's; the later ones wait with their place.
        EXPECT_EQ(Label(r, OwnSeat(r)), r == 0 ? "YOU" : places[r]) << r;
    }
}

// With fewer countries than the fifteen places the draw must still end; countries then come back,
// each used once before any is used again.
TEST(LeagueDraw, FewerCountriesThanPlacesStillEnds) {
    // The counts lie on both sides of the fifteen seats, with 14 and 15 at the boundary.
    for (int count : {1, 4, 14, 15, 24}) {
        HeadlessHost host;
        // The count is captured by value, as the scene is built later, when it is loaded. Names
        // and icons are filled in step because one index serves both lists.
        host.engine().RegisterScene("S", [count](Engine& e) {
            auto* db = e.CreateObject("DatabaseCountry")->AddComponent<DatabaseCountry>();
            for (int i = 0; i < count; ++i) {
                db->listNameCountry.push_back("C" + std::to_string(i));
                db->listIconCountry.push_back("flag-" + std::to_string(i));
            }
        });
        host.LoadScene("S");
        LeaguePopup popup;
        popup.DrawNewLeague(*DatabaseCountry::Instance);
        ExpectAWholeLeague(host.preferences(), count, count >= 15);
        ASSERT_EQ(popup.listIDCountry.size(), 15u);
        // Each run of count draws must hold no country twice. With 4 countries the runs cover
        // seats 0-3, 4-7, 8-11 and 12-14, so the last has three; with 24 there is one run of
        // fifteen.
        for (size_t block = 0; block < 15; block += static_cast<size_t>(count)) {
            std::set<int> inBlock(popup.listIDCountry.begin() + static_cast<long>(block),
                                  popup.listIDCountry.begin() + static_cast<long>(std::min<size_t>(15, block + count)));
            EXPECT_EQ(inBlock.size(), std::min<size_t>(15, block + count) - block) << count;
        }
        EXPECT_EQ(host.preferences().GetString(K::IsCreateNewLeague), "") << count;
        // The log mentions repeats exactly when there are too few countries to go round.
        EXPECT_EQ(host.LogContains("some countries play twice"), count < 15) << count;
    }
}

TEST(LeagueDraw, NoCountriesDrawsNothingAndSaysSo) {
    HeadlessHost host;
    host.engine().RegisterScene("S",
                                [](Engine& e) { e.CreateObject("DatabaseCountry")->AddComponent<DatabaseCountry>(); });
    host.LoadScene("S");
    LeaguePopup popup;
    popup.DrawNewLeague(*DatabaseCountry::Instance);
    // The flag still says that a draw is due, so a league is not taken as drawn when it has no
    // countries.
    EXPECT_EQ(host.preferences().GetString(K::IsCreateNewLeague), "OK");
    EXPECT_TRUE(host.LogContains("lists no countries"));
}
