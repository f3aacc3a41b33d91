/*
 * Runs the main menu on a headless host and checks what its buttons and its start do to the stored
 * preferences, the panels, the sounds and the active scene. Preferences are both the input and the
 * result: a test stores values, loads the scene, presses controls and reads the values back. What
 * the menu should find at its start therefore has to be stored before the scene loads. Time is run
 * by hand, since fades and closing panels finish only after some game time.
 */
#include <gtest/gtest.h>

#include "frontend/MainMenu.h"
#include "hosts/headless/HeadlessHost.h"
#include "keys/StoredKeys.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "scenes/GameBoot.h"
#include "scenes/GameScenes.h"

using namespace vex;
using K = StoredKeys;

namespace {

// The menu on a headless host, started and faded in. Values set in `before` are in the store
// when the scene starts.
struct Menu : ::testing::Test {
    HeadlessHost host;
    PreferenceStore& prefs = host.preferences();

    // The scenes have to be registered before one can be loaded by name. Two frames are enough for
    // the menu's start to run, but not for its fade.
    void Open() {
        GameScenes::Register(host.engine());
        host.LoadScene("MainMenu");
        host.RunFrames(2);
    }
    // Stores a name first, so that the name panel does not open over the buttons, and then waits
    // for the fade in to end.
    void OpenNamed() {
        prefs.SetString(K::FirstPlayername, "OK");
        prefs.SetString(K::NamePlayer, "ROSA");
        Open();
        host.RunGameSeconds(2.1);
    }
    // True only if the object and all its parents are active. A path that finds nothing counts as
    // not shown.
    bool Shown(const char* path) {
        GameObject* g = host.Find(path);
        return g && g->activeInHierarchy();
    }
    std::string TextAt(const char* path) { return host.Find(path)->GetComponent<Text>()->text; }
    Color TintOf(const char* path) { return host.Find(path)->GetComponent<Image>()->color; }
    std::string SpriteOf(const char* path) { return host.Find(path)->GetComponent<Image>()->sprite; }
    // The frame after the press lets the menu act on it before the test looks at the result. A
    // failed ASSERT leaves this helper only.
    void PressAndRun(const char* path) {
        ASSERT_TRUE(host.Press(path)) << path;
        host.RunFrame();
    }
    // A league round r played to its end with this result, as the end panel records it.
    void Played(int round, bool passed) {
        prefs.SetInt(K::CurRoundLeague, round);
        prefs.SetString(K::IsCompleteRound(round), "OK");
        prefs.SetString(K::IsWinRound(round), passed ? "OK" : "");
    }
};

}  // namespace

TEST_F(Menu, FirstStartWritesTheFirstRunValuesShowsThemAndAsksForAName) {
    Open();
    // The store is empty at this point, so these values are what the menu itself writes on its
    // first start.
    EXPECT_EQ(prefs.GetInt(K::Energy), 15);
    EXPECT_EQ(prefs.GetInt(K::Elo), 1000);
    EXPECT_EQ(prefs.GetInt(K::MaxPlayer), 4);
    EXPECT_EQ(prefs.GetString(K::ModeGame), "Offline");
    EXPECT_EQ(prefs.GetInt(K::TypeGame), K::League);
    EXPECT_EQ(TextAt("Canvas/ButtonPlay/Energy/Value"), "15");
    EXPECT_EQ(TextAt("Canvas/Elo/Value"), "1000");
    EXPECT_EQ(TextAt("Canvas/Trophy/Value"), "0");
    // The highlighted button agrees with the stored count of 4 players.
    EXPECT_EQ(TintOf("Canvas/NumberOfPlayers/Button4"), MainMenu::kSeatHighlight);
    EXPECT_EQ(TintOf("Canvas/NumberOfPlayers/Button2"), MainMenu::kSeatNormal);
    EXPECT_EQ(TintOf("Canvas/NumberOfPlayers/Button3"), MainMenu::kSeatNormal);
    EXPECT_EQ(SpriteOf("Canvas/ModeGame/Mode0"), "menu-mode-selected");
    for (const char* other : {"Canvas/ModeGame/Mode1", "Canvas/ModeGame/Mode2", "Canvas/ModeGame/Mode3"})
        EXPECT_EQ(SpriteOf(other), "menu-mode") << other;
    EXPECT_TRUE(Shown("Canvas/PanelNamePlayer"));
    EXPECT_FALSE(Shown("Canvas/ButtonMoreGame"));
    // The name panel lies over the menu: nothing below takes a press.
    EXPECT_FALSE(host.Press("Canvas/ButtonPlay"));
}

TEST_F(Menu, SeatButtonsTintTheChoiceAndStoreTheCount) {
    OpenNamed();
    struct Case {
        int arg;
        int stored;
        const char* lit;
    };
    // The argument is the number of seats less two: 0 stores 2 and 2 stores 4.
    for (Case c : {Case{0, 2, "Canvas/NumberOfPlayers/Button2"}, Case{1, 3, "Canvas/NumberOfPlayers/Button3"},
                   Case{2, 4, "Canvas/NumberOfPlayers/Button4"}}) {
        MainMenu::Instance->ButtonSetNumberOfPlayers(c.arg);
        EXPECT_EQ(prefs.GetInt(K::MaxPlayer), c.stored);
        for (const char* b :
             {"Canvas/NumberOfPlayers/Button2", "Canvas/NumberOfPlayers/Button3", "Canvas/NumberOfPlayers/Button4"})
            EXPECT_EQ(TintOf(b), b == c.lit ? MainMenu::kSeatHighlight : MainMenu::kSeatNormal) << c.arg << b;
    }
    // Forgets the clicks of the loop above, so that the count below covers one call.
    host.audio().Clear();
    MainMenu::Instance->ButtonSetNumberOfPlayers(3);  // out of range: only the click
    EXPECT_EQ(prefs.GetInt(K::MaxPlayer), 4);
    EXPECT_EQ(host.audio().CountPlayed("clickRight"), 1);
}

TEST_F(Menu, ModeButtonsWriteTheModeAndOfflineComesBackAfterAnOnlineMode) {
    OpenNamed();
    // The mode's index goes to TypeGame, while "ModeGame" holds only whether that mode is online.
    // The two have to change together.
    PressAndRun("Canvas/ModeGame/Mode2");
    EXPECT_EQ(prefs.GetInt(K::TypeGame), K::OnlineRandom);
    EXPECT_EQ(prefs.GetString(K::ModeGame), "Online");
    EXPECT_EQ(SpriteOf("Canvas/ModeGame/Mode2"), "menu-mode-selected");
    EXPECT_EQ(SpriteOf("Canvas/ModeGame/Mode0"), "menu-mode");
    PressAndRun("Canvas/ModeGame/Mode3");
    EXPECT_EQ(prefs.GetString(K::ModeGame), "Online");
    host.audio().Clear();
    PressAndRun("Canvas/ModeGame/Mode1");
    EXPECT_EQ(prefs.GetInt(K::TypeGame), K::QuickMatch);
    EXPECT_EQ(prefs.GetString(K::ModeGame), "Offline");
    EXPECT_EQ(host.audio().CountPlayed("clickRight"), 2);  // its own and the redraw's
    MainMenu::Instance->ButtonClickModeGame(7);            // out of range: stored, "ModeGame" and images stay
    EXPECT_EQ(prefs.GetInt(K::TypeGame), 7);
    EXPECT_EQ(prefs.GetString(K::ModeGame), "Offline");
    EXPECT_EQ(SpriteOf("Canvas/ModeGame/Mode1"), "menu-mode-selected");
}

TEST_F(Menu, QuickMatchSpendsOneEnergyShowsItAndFadesIntoTheMatchInTwoSeconds) {
    // Marks the first run as done; otherwise the starting energy of 15 would replace the 1 stored
    // below.
    prefs.SetString(K::FirstElo, "OK");
    prefs.SetInt(K::Energy, 1);
    OpenNamed();
    PressAndRun("Canvas/ModeGame/Mode1");
    PressAndRun("Canvas/NumberOfPlayers/Button3");
    PressAndRun("Canvas/ButtonPlay");
    // The energy is taken at the press, before the fade, and the number on the button follows at
    // once.
    EXPECT_EQ(prefs.GetInt(K::Energy), 0);
    EXPECT_EQ(TextAt("Canvas/ButtonPlay/Energy/Value"), "0");
    // While it fades out, the menu takes no second press.
    EXPECT_FALSE(host.Press("Canvas/ButtonPlay"));
    // The two runs lie on either side of the two-second fade: after 1.9 seconds the menu is still
    // active, and 0.2 later the match is.
    host.RunGameSeconds(1.9);
    EXPECT_EQ(host.engine().activeSceneName(), "MainMenu");
    host.RunGameSeconds(0.2);
    EXPECT_EQ(host.engine().activeSceneName(), "GameplayOffline");
    // Read again in the match, to show that the change of scene does not charge a second time.
    EXPECT_EQ(prefs.GetInt(K::Energy), 0);
    EXPECT_EQ(prefs.GetInt(K::MaxPlayer), 3);
}

TEST_F(Menu, WithNoEnergyTheLeagueOpensTheEnergyPanelAndNothingIsEntered) {
    prefs.SetString(K::FirstElo, "OK");
    prefs.SetInt(K::Energy, 0);
    // The mode is stored here as well, since the first-run values are not written in this test.
    prefs.SetString(K::ModeGame, "Offline");
    OpenNamed();
    PressAndRun("Canvas/ButtonPlay");  // league mode
    EXPECT_TRUE(Shown("Canvas/PanelEnergy"));
    EXPECT_FALSE(Shown("Canvas/PanelLeague"));
    // The energy panel is open by now, so the menu's methods are called directly instead of
    // pressing the buttons.
    for (int type : {K::League, K::QuickMatch, K::OnlineRandom, K::OnlinePrivate}) {
        MainMenu::Instance->ButtonClickModeGame(type);
        // Choosing a mode clicks too, so the sounds are cleared between the choice and the attempt
        // to enter.
        host.audio().Clear();
        MainMenu::Instance->ButtonEnterToGameplay();
        EXPECT_EQ(host.audio().CountPlayed("clickWrong"), 1) << type;
        EXPECT_EQ(host.audio().CountPlayed("clickRight"), 0) << type;
    }
    // Longer than the two-second fade, so a match that had been entered would be active by now.
    host.RunGameSeconds(3);
    EXPECT_EQ(host.engine().activeSceneName(), "MainMenu");
    EXPECT_EQ(prefs.GetInt(K::Energy), 0);
}

TEST_F(Menu, TheEnergyPanelAsksForARewardedVideoForEnergy) {
    OpenNamed();
    // Starts from the other reward, so RewardEnergy can only have been stored by the button.
    prefs.SetInt(K::VideoAdRewarded, K::RewardContinue);
    PressAndRun("Canvas/ButtonEnergy");
    ASSERT_TRUE(Shown("Canvas/PanelEnergy"));
    // Gives the panel time to open before its button is pressed.
    host.RunGameSeconds(0.4);
    PressAndRun("Canvas/PanelEnergy/ButtonWatchAd");
    EXPECT_EQ(prefs.GetInt(K::VideoAdRewarded), K::RewardEnergy);
    PressAndRun("Canvas/PanelEnergy/ButtonClose");
    host.RunGameSeconds(0.6);
    EXPECT_FALSE(Shown("Canvas/PanelEnergy"));
}

TEST_F(Menu, AnOnlineModeWhoseSceneIsMissingShowsTheSceneThatExistsAndSaysSo) {
    OpenNamed();
    PressAndRun("Canvas/ModeGame/Mode2");
    PressAndRun("Canvas/ButtonPlay");
    // The energy goes from 15 to 14 whichever scene is shown in the end.
    EXPECT_EQ(prefs.GetInt(K::Energy), 14);
    host.RunGameSeconds(2.2);
    // Holds with or without an online scene: if there is none, the offline match must open and the
    // log must name the scene that was asked for.
    if (host.engine().activeSceneName() != "GameplayOnline") {
        EXPECT_EQ(host.engine().activeSceneName(), "GameplayOffline");
        EXPECT_TRUE(host.LogContains("\"GameplayOnline\" is not in this build yet"));
    }
}

TEST_F(Menu, TheRatingPromptOpensAtSixFinishedMatchesUnlessDeclinedForGood) {
    struct Case {
        int count;
        const char* rated;
        bool opens;
        int after;
    };
    // The prompt opens at six or more, so 9 opens it as well, and opening sets the count back to
    // 0. With "OK" stored it stays shut, and the count is left as it was, even at 40.
    for (Case c : {Case{5, "", false, 5}, Case{6, "", true, 0}, Case{9, "", true, 0}, Case{6, "OK", false, 6},
                   Case{40, "OK", false, 40}}) {
        // Each case gets a host of its own, because loading the menu changes the stored count.
        HeadlessHost h;
        h.preferences().SetString(K::FirstPlayername, "OK");
        h.preferences().SetInt(K::CountRateGame, c.count);
        h.preferences().SetString(K::RateGame, c.rated);
        GameScenes::Register(h.engine());
        h.LoadScene("MainMenu");
        h.RunFrames(2);
        GameObject* prompt = h.Find("Canvas/PanelRateGame");
        EXPECT_EQ(prompt->activeInHierarchy(), c.opens) << c.count << c.rated;
        EXPECT_EQ(h.preferences().GetInt(K::CountRateGame), c.after) << c.count << c.rated;
    }
}

TEST_F(Menu, TheLeagueEvaluationAdvancesEndsOrWaits) {
    struct Case {
        const char* what;
        int round;
        int complete;  // 0 not played, 1 played and lost, 2 played and passed
        int roundAfter;
        bool victory, stop;
        int trophies;
    };
    // Passing moves on one round, except after round 4, the last, where the league is won: one
    // trophy and back to round 0. A loss in any round also returns to round 0, without a trophy. A
    // round left early has no result and stays current.
    const Case cases[] = {
        {"round 0 passed", 0, 2, 1, false, false, 0}, {"round 3 passed", 3, 2, 4, false, false, 0},
        {"round 4 passed", 4, 2, 0, true, false, 1},  {"round 2 lost", 2, 1, 0, false, true, 0},
        {"round 4 lost", 4, 1, 0, false, true, 0},    {"round 2 left early", 2, 0, 2, false, false, 0},
    };
    for (const Case& c : cases) {
        HeadlessHost h;
        PreferenceStore& p = h.preferences();
        p.SetString(K::FirstPlayername, "OK");
        p.SetInt(K::Trophy, 0);
        // The cases that do not end the league expect IsCreateNewLeague to be empty, which a visit
        // on a fresh store would not give.
        p.SetString(K::FirstTimeDatabaseCountry, "OK");
        p.SetInt(K::CurRoundLeague, c.round);
        // The rounds before the current one are recorded as passed, as they must be for the player
        // to have reached it.
        for (int r = 0; r < c.round; ++r) p.SetString(K::IsCompleteRound(r), "OK"), p.SetString(K::IsWinRound(r), "OK");
        // A round that was not played to its end stores neither key. A lost one is complete but
        // has an empty win value, which is how the two are told apart.
        if (c.complete) {
            p.SetString(K::IsCompleteRound(c.round), "OK");
            p.SetString(K::IsWinRound(c.round), c.complete == 2 ? "OK" : "");
        }
        GameScenes::Register(h.engine());
        h.LoadScene("MainMenu");
        h.RunFrames(2);
        EXPECT_EQ(p.GetInt(K::CurRoundLeague), c.roundAfter) << c.what;
        EXPECT_EQ(h.Find("Canvas/PanelVictory")->activeInHierarchy(), c.victory) << c.what;
        EXPECT_EQ(h.Find("Canvas/PanelStopTheGame")->activeInHierarchy(), c.stop) << c.what;
        EXPECT_EQ(p.GetInt(K::Trophy), c.trophies) << c.what;
        EXPECT_EQ(h.Find("Canvas/Trophy/Value")->GetComponent<Text>()->text, std::to_string(c.trophies)) << c.what;
        const bool ended = c.victory || c.stop;
        // Victory and defeat both make a new draw due and clear the results of all five rounds, so
        // that the next league starts without old ones.
        EXPECT_EQ(p.GetString(K::IsCreateNewLeague), ended ? "OK" : "") << c.what;
        if (ended)
            for (int r = 0; r < 5; ++r) {
                EXPECT_EQ(p.GetString(K::IsCompleteRound(r)), "") << c.what << r;
                EXPECT_EQ(p.GetString(K::IsWinRound(r)), "") << c.what << r;
            }
        // A second visit settles nothing more.
        h.LoadScene("MainMenu");
        h.RunFrames(2);
        EXPECT_EQ(p.GetInt(K::CurRoundLeague), c.roundAfter) << c.what;
        // Were the old result still stored, this second visit would add another trophy.
        EXPECT_EQ(p.GetInt(K::Trophy), c.trophies) << c.what;
        EXPECT_FALSE(h.Find("Canvas/PanelVictory")->activeInHierarchy()) << c.what;
    }
}

TEST_F(Menu, PanelsCloseAfterHalfASecondAndRestoreTheTimeScale) {
    OpenNamed();
    PressAndRun("Canvas/ButtonNamePlayer");
    ASSERT_TRUE(Shown("Canvas/PanelNamePlayer"));
    host.RunGameSeconds(0.4);
    // The clock is stopped only after the panel has opened, so the scale of 1 at the end must come
    // from closing it.
    host.engine().clock().SetTimeScale(0);
    PressAndRun("Canvas/PanelNamePlayer/ButtonCancel");
    // The half second is bracketed: after 0.45 seconds the panel is still there, and 0.1 later it
    // is gone.
    host.RunGameSeconds(0.45);
    EXPECT_TRUE(Shown("Canvas/PanelNamePlayer"));
    host.RunGameSeconds(0.1);
    EXPECT_FALSE(Shown("Canvas/PanelNamePlayer"));
    EXPECT_EQ(host.engine().clock().timeScale(), 1);
    EXPECT_EQ(prefs.GetString(K::NamePlayer), "ROSA");  // a player with a name keeps it
}

// A host that asks for a quick match (the page's ?seats=) gets it through the logo and the menu's
// own controls; asking for none leaves the player in the menu.
TEST(Boot, ASeatCountPlaysAQuickMatchThroughTheMenuAndNoneStaysThere) {
    // A count of 0 asks for no match.
    for (int seats : {0, 2, 3}) {
        HeadlessHost host;
        GameScenes::Register(host.engine());
        GameBoot::Start(host.engine(), seats);
        // Long enough for the logo, the menu and the fade into the match.
        host.RunGameSeconds(12);
        EXPECT_EQ(host.engine().activeSceneName(), seats ? "GameplayOffline" : "MainMenu") << seats;
        // The match costs one energy, as it does for a player who presses the buttons; staying in
        // the menu costs none.
        EXPECT_EQ(host.preferences().GetInt(K::Energy), seats ? 14 : 15) << seats;
        if (seats) {
            EXPECT_EQ(host.preferences().GetInt(K::MaxPlayer), seats);
        }
    }
}

// A stored mode that names no match scene (an online "ModeGame" with an offline "TypeGame", or a
// "TypeGame" out of range) must not take the energy for nothing.
TEST_F(Menu, AModeThatLeadsNowhereSpendsNoEnergy) {
    OpenNamed();
    // QuickMatch is cast so that the list has a single type, int, for the loop to deduce.
    for (int type : {7, static_cast<int>(K::QuickMatch)}) {
        // The pair is written straight to the store, because the mode buttons would not leave it
        // like this: Mode1 stores "Offline" along with QuickMatch.
        prefs.SetString(K::ModeGame, "Online");
        prefs.SetInt(K::TypeGame, type);
        host.audio().Clear();
        MainMenu::Instance->ButtonEnterToGameplay();
        EXPECT_EQ(prefs.GetInt(K::Energy), 15) << type;
        EXPECT_EQ(host.audio().CountPlayed("clickWrong"), 1) << type;
    }
    // Outlasts the two-second fade, to show that no change of scene was under way.
    host.RunGameSeconds(3);
    EXPECT_EQ(host.engine().activeSceneName(), "MainMenu");
    EXPECT_TRUE(host.LogContains("leads into no match; no energy is spent"));
}

// The cog opens the same settings panel as in a match, with no energy and no advertisement
// needed, and the menu plays at the stored volume from its start.
TEST_F(Menu, TheCogOpensTheSettingsPanelAndTheMenuKeepsTheStoredVolume) {
    prefs.SetInt(K::Energy, 0);
    prefs.SetString(K::FirstSoundSlider, "OK");
    prefs.SetFloat(K::SoundSlider, 0.2f);
    // The host now has no advertisement to offer, so a panel that waited for one would stay shut.
    host.ads().fill = false;
    OpenNamed();
    // Read before the settings panel is opened, so the volume was applied by the menu's own start.
    EXPECT_FLOAT_EQ(host.audio().masterVolume(), 0.2f);
    EXPECT_FALSE(Shown("Canvas/PanelSetting"));
    PressAndRun("Canvas/ButtonSetting");
    host.RunGameSeconds(0.4);
    ASSERT_TRUE(Shown("Canvas/PanelSetting"));
    // Pressing SoundOn switches the sound off, which is stored as an empty string.
    PressAndRun("Canvas/PanelSetting/SoundOn");
    EXPECT_EQ(prefs.GetString(K::Sound), "");
    PressAndRun("Canvas/PanelSetting/Quality/ButtonHigh");
    EXPECT_EQ(prefs.GetInt(K::Quality), 2);
    PressAndRun("Canvas/PanelSetting/ButtonClose");
    host.RunGameSeconds(0.6);
    EXPECT_FALSE(Shown("Canvas/PanelSetting"));
    // Closing the panel does not bring the slider's 0.2 back; with the sound off the volume stays
    // at zero.
    EXPECT_EQ(host.audio().masterVolume(), 0.0f);
}
