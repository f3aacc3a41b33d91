#include <gtest/gtest.h>

#include <functional>

#include "hosts/headless/CareerRunner.h"
#include "hosts/headless/HeadlessHost.h"
#include "keys/StoredKeys.h"
#include "scenes/GameScenes.h"

using namespace vex;
using K = StoredKeys;

namespace {

// The first career from seed 1 on that ends as asked; the bots' luck decides which seed that is.
CareerRunner::Report FirstCareer(const std::function<bool(const CareerRunner::Report&)>& wanted) {
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        CareerRunner::Report r = CareerRunner::Run(seed);
        EXPECT_TRUE(r.broken.empty()) << "seed " << seed << ": " << (r.broken.empty() ? "" : r.broken.front());
        EXPECT_NE(r.result, "stuck") << "seed " << seed;
        if (wanted(r)) return r;
    }
    ADD_FAILURE() << "no career of 400 ended as asked";
    return {};
}

}  // namespace

// Through the menu, the league panel and five matches as a person plays them, to the victory.
TEST(Career, FiveRoundsPassedEndInATrophy) {
    const CareerRunner::Report r = FirstCareer([](const CareerRunner::Report& c) { return c.result == "won"; });
    ASSERT_EQ(r.rounds.size(), 5u);
    const int needed[5] = {3, 3, 2, 2, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.rounds[i].round, i);
        EXPECT_TRUE(r.rounds[i].passed);
        EXPECT_LE(r.rounds[i].place, needed[i]);
    }
    EXPECT_EQ(r.trophies, 1);
    EXPECT_EQ(r.energy, 15 - 5);
}

TEST(Career, ALeagueLostInItsSecondRoundStopsThereWithoutATrophy) {
    const CareerRunner::Report r =
        FirstCareer([](const CareerRunner::Report& c) { return c.result == "lost" && c.rounds.size() == 2; });
    ASSERT_EQ(r.rounds.size(), 2u);
    EXPECT_TRUE(r.rounds[0].passed);
    EXPECT_FALSE(r.rounds[1].passed);
    EXPECT_EQ(r.rounds[1].place, 4);  // third place still passes round 1
    EXPECT_EQ(r.trophies, 0);
    EXPECT_EQ(r.energy, 15 - 2);
}

namespace {

// A named player in the menu, faded in, on the league mode of a fresh installation.
struct LeagueMatch : ::testing::Test {
    HeadlessHost host;
    PreferenceStore& prefs = host.preferences();

    void SetUp() override {
        prefs.SetString(K::FirstPlayername, "OK");
        prefs.SetString(K::NamePlayer, "ROSA");
        GameScenes::Register(host.engine());
        host.LoadScene("MainMenu");
        host.RunGameSeconds(2.1);
    }
    void EnterRound() {
        ASSERT_TRUE(host.Press("Canvas/ButtonPlay"));
        host.RunGameSeconds(0.4);
        ASSERT_TRUE(host.Press("Canvas/PanelLeague/ButtonStart"));
        ASSERT_TRUE(host.RunUntil([&] { return host.engine().activeSceneName() == "GameplayOffline"; }, 600));
    }
    void BackToMenu() {
        ASSERT_TRUE(host.RunUntil([&] { return host.engine().activeSceneName() == "MainMenu"; }, 600));
        host.RunGameSeconds(2.1);
    }
    bool Shown(const char* path) { return host.Find(path)->activeInHierarchy(); }
};

}  // namespace

// Left during "READY!": the energy comes back. Left while playing: it does not. Either way the
// round is not played, the league stays on it, and the menu shows no panel.
TEST_F(LeagueMatch, ALeagueMatchLeftEarlyLeavesTheRoundToPlay) {
    EnterRound();
    EXPECT_EQ(prefs.GetInt(K::Energy), 14);
    host.RunGameSeconds(0.5);
    ASSERT_TRUE(host.Press("GameUI/ButtonExitGame"));
    host.RunFrame();
    BackToMenu();
    EXPECT_EQ(prefs.GetInt(K::Energy), 15);

    EnterRound();
    host.RunGameSeconds(2.5);  // past "START!": the match is under way
    ASSERT_TRUE(host.Press("GameUI/ButtonExitGame"));
    host.RunFrame();
    ASSERT_TRUE(host.Press("GameUI/PanelLeave/ButtonLeave"));
    host.RunFrame();
    BackToMenu();
    EXPECT_EQ(prefs.GetInt(K::Energy), 14);

    EXPECT_EQ(prefs.GetInt(K::CurRoundLeague), 0);
    EXPECT_EQ(prefs.GetString(K::IsCompleteRound(0)), "");
    EXPECT_FALSE(Shown("Canvas/PanelVictory"));
    EXPECT_FALSE(Shown("Canvas/PanelStopTheGame"));
    EXPECT_EQ(prefs.GetString(K::IsCreateNewLeague), "");  // the league drawn on entering stays
}
