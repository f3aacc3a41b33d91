#include <gtest/gtest.h>

#include "frontend/MainMenu.h"
#include "frontend/StoredKeys.h"
#include "hosts/headless/HeadlessHost.h"
#include "platform/Image.h"
#include "scenes/GameScenes.h"

using namespace vex;
using K = StoredKeys;

namespace {
struct Menu : ::testing::Test {
    HeadlessHost host;
    void SetUp() override {
        GameScenes::Register(host.engine());
        host.LoadScene("MainMenu");
        host.RunFrames(2);
    }
};
}  // namespace

TEST_F(Menu, FirstStartWritesTheFirstRunValuesAndShowsThem) {
    PreferenceStore& prefs = host.preferences();
    EXPECT_EQ(prefs.GetInt(K::Energy), 15);
    EXPECT_EQ(prefs.GetInt(K::Elo), 1000);
    EXPECT_EQ(prefs.GetInt(K::MaxPlayer), 4);
    EXPECT_EQ(prefs.GetString(K::ModeGame), "Offline");
    EXPECT_EQ(host.Find("Canvas/Energy")->GetComponent<Text>()->text, "15");
    EXPECT_EQ(host.Find("Canvas/Elo")->GetComponent<Text>()->text, "1000");
    EXPECT_EQ(host.Find("Canvas/NumberOfPlayers/Button4")->GetComponent<Image>()->color, MainMenu::kSeatHighlight);
    EXPECT_EQ(host.Find("Canvas/NumberOfPlayers/Button2")->GetComponent<Image>()->color, MainMenu::kSeatNormal);
}

TEST_F(Menu, QuickMatchSpendsOneEnergyAndFadesIntoTheMatchWithTheChosenSeats) {
    host.RunGameSeconds(2.1);  // the fade-in
    ASSERT_TRUE(host.Press("Canvas/NumberOfPlayers/Button3"));
    host.RunFrame();
    EXPECT_EQ(host.preferences().GetInt(K::MaxPlayer), 3);
    ASSERT_TRUE(host.Press("Canvas/ButtonPlay"));
    host.RunFrame();
    EXPECT_EQ(host.preferences().GetInt(K::Energy), 14);
    EXPECT_EQ(host.preferences().GetInt(K::TypeGame), K::QuickMatch);
    EXPECT_EQ(host.Find("Canvas/Energy")->GetComponent<Text>()->text, "14");
    host.RunGameSeconds(1.9);
    EXPECT_EQ(host.engine().activeSceneName(), "MainMenu");
    host.RunGameSeconds(0.2);
    EXPECT_EQ(host.engine().activeSceneName(), "GameplayOffline");
}

TEST_F(Menu, NoEnergyNoMatch) {
    host.preferences().SetInt(K::Energy, 0);
    host.RunGameSeconds(2.1);
    host.audio().Clear();
    ASSERT_TRUE(host.Press("Canvas/ButtonPlay"));
    host.RunFrame();
    EXPECT_EQ(host.audio().CountPlayed("clickWrong"), 1);
    host.RunGameSeconds(3);
    EXPECT_EQ(host.engine().activeSceneName(), "MainMenu");
    EXPECT_EQ(host.preferences().GetInt(K::Energy), 0);
}
