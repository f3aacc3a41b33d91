/*
 * Runs offline matches on a headless host and checks the flow around the card play: the opening
 * announcement, the slowed ending, the pause, and the ways to leave or play again with their
 * effect on the stored energy. Most tests load the table directly through OfflineMatch, while the
 * energy test goes in by the menu, because entering there is what spends a unit. A press takes
 * effect in a following frame, so the tests press, run a frame, and then read the scene, the
 * labels or the preferences. Preferences outlive a scene load, but the manager instances do not,
 * so they are fetched again after each load.
 */
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "ads/AdManager.h"
#include "OfflineMatch.h"
#include "platform/Time.h"
#include "scenes/GameScenes.h"

using namespace vex;
using vex::test::OfflineMatch;
using Status = GameManager::StatusGame;

namespace {
// Slack for the timing checks: a wait is seen to end on a frame boundary, so it may appear up to
// one frame late.
constexpr double kFrame = 1.0 / 60.0;

// A missing object and an inactive one both read "(hidden)", so that answer does not prove the
// object exists. An active object at the path must carry a Text, whose component is read without a
// check.
std::string LabelText(HeadlessHost& host, const char* path) {
    GameObject* g = host.Find(path);
    return g && g->activeInHierarchy() ? g->GetComponent<Text>()->text : std::string("(hidden)");
}
}  // namespace

// Samples the labels and the status after each frame for three seconds and keeps the first time
// each stage is seen, once for a quick match and once for a league match.
TEST(GameManager, StartAnnouncementThenPlayingTwoSecondsAfterTheSceneStartsWhileTheDealRuns) {
    struct Case {
        int typeGame;
        const char* title;
    };
    const Case cases[] = {{StoredKeys::QuickMatch, "PLAYER VS CPU"}, {StoredKeys::League, "LEAGUE MODE"}};
    for (const Case& c : cases) {
        OfflineMatch m(4, 3, c.typeGame);
        EXPECT_EQ(m.flow().statusGame, Status::Start);
        // -1 means not seen yet. It also fails the checks below if a stage never comes, since each
        // expects a positive time.
        double readyAt = -1, startAt = -1, playingAt = -1;
        bool dealing = false;
        while (m.now() < 3) {
            m.host.RunFrame();
            const std::string label = LabelText(m.host, "GameUI/StatusNetwork/Text");
            if (label == "READY!" && readyAt < 0) readyAt = m.now();
            if (label == "START!" && startAt < 0) startAt = m.now();
            if (m.flow().statusGame == Status::Playing && playingAt < 0) {
                playingAt = m.now();
                // Taken in the very frame play begins: isStartGame still false then means the deal
                // has not finished, so the status does not wait for it.
                dealing = !m.table().isStartGame;
                EXPECT_EQ(LabelText(m.host, "GameUI/StatusNetwork/Text"), "(hidden)");
            }
            // startAt is set earlier in the same pass, so the title is required from the READY!
            // frame up to the frame before START! appears.
            if (startAt < 0 && readyAt >= 0) {
                EXPECT_EQ(LabelText(m.host, "GameUI/TimeSearching/Text"), c.title);
            }
        }
        // The announcement starts in the first frame; its waits end in the first frame that
        // reaches them.
        EXPECT_NEAR(readyAt, kFrame, 1e-6);
        // With frames of 1/60 s, START! must come between about 1.517 and 1.533 s; the 1e-6
        // absorbs rounding in the summed frame times.
        EXPECT_GE(startAt, kFrame + 1.5 - 1e-6);
        EXPECT_LT(startAt, kFrame + 1.5 + kFrame);
        EXPECT_GE(playingAt, kFrame + 2.0 - 1e-6);
        // Two frames of slack, against one for START!, leave room for more than one wait to round
        // up to a frame: play begins between about 2.017 and 2.05 s.
        EXPECT_LT(playingAt, kFrame + 2.0 + 2 * kFrame);
        EXPECT_TRUE(dealing) << "the local hand was already turned over";
        EXPECT_EQ(LabelText(m.host, "GameUI/TimeSearching/Text"), "(hidden)");
    }
}

// Plays to the end of the match, then lets frames pass with no local player while the slow motion
// runs, recording its lowest values and its length.
TEST(GameManager, SlowMotionEndingRestoresTimeScaleAndFixedStepThenTheEndPanel) {
    OfflineMatch m(2, 5);
    // Read before the match, so that the check at the end measures a rise of one whatever count
    // was stored.
    const int rated = m.host.preferences().GetInt(StoredKeys::CountRateGame);
    ASSERT_TRUE(m.PlayUntil([&] { return m.flow().statusGame == Status::End; }));
    EXPECT_TRUE(m.flow().isEndGame);

    float lowestScale = 1, lowestStep = 1;
    int slowFrames = 0;
    bool sawEndLabel = false;
    // The limit is one hour of game time, so a panel that never appears ends in the assertion
    // below and not in an endless loop.
    while (!m.EndPanelShown() && m.now() < 60 * 60) {
        m.host.RunFrame();
        const float scale = Time::timeScale();
        lowestScale = std::min(lowestScale, scale);
        lowestStep = std::min(lowestStep, Time::fixedDeltaTime());
        if (scale < 1) ++slowFrames;
        sawEndLabel |= LabelText(m.host, "GameUI/StatusEndGame/Text") == "END GAME!";
        // The status never leaves End in this scene.
        EXPECT_EQ(m.flow().statusGame, Status::End);
    }
    ASSERT_TRUE(m.EndPanelShown());
    EXPECT_TRUE(sawEndLabel);
    // The scale is sampled after a frame has run, when the climb may already have begun, hence a
    // tolerance around 0.1.
    EXPECT_NEAR(lowestScale, 0.1f, 0.02f);
    EXPECT_NEAR(lowestStep, 0.002f, 0.0005f);
    // The climb from 0.1 over 0.5 s of game time, each frame adding its scaled length, lasts
    // exactly 108 frames of 1/60 s: 1.8 s of real time.
    EXPECT_EQ(slowFrames, 108);
    // Compared exactly, because a climb that stopped just short of 1 would leave the rest of the
    // game slightly slow.
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(Time::fixedDeltaTime(), 0.01f);
    EXPECT_EQ(LabelText(m.host, "GameUI/StatusEndGame/Text"), "(hidden)");
    EXPECT_EQ(m.host.preferences().GetInt(StoredKeys::CountRateGame), rated + 1);
}

TEST(GameManager, SettingsPanelPausesTheOfflineMatchUntilItCloses) {
    OfflineMatch m(4, 7);
    // Past the deal and eight seconds in, so that there are turns and piles under way for the
    // pause to hold still.
    ASSERT_TRUE(m.PlayUntil([&] { return m.table().isStartGame && m.now() > 8; }));
    ASSERT_TRUE(m.host.Press("GameUI/ButtonSetting"));
    m.host.RunFrame();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(m.host.Find("GameUI/PanelSetting")->activeInHierarchy());

    // These snapshots would change if a bot moved or a card were drawn or played during the pause.
    const int counter = m.table().idTurnPlayer;
    const size_t played = m.table().listIdUsedCard.size();
    const size_t pile = m.table().listIdWattingCard.size();
    const double gameTime = m.host.engine().clock().time();
    m.host.RunSeconds(20);  // real seconds
    EXPECT_EQ(m.table().idTurnPlayer, counter);
    EXPECT_EQ(m.table().listIdUsedCard.size(), played);
    EXPECT_EQ(m.table().listIdWattingCard.size(), pile);
    EXPECT_EQ(m.host.engine().clock().time(), gameTime);

    // Closing restores the time scale at once, so the 0.5 s of the closing animation run.
    ASSERT_TRUE(m.host.Press("GameUI/PanelSetting/ButtonClose"));
    // Read before the next frame runs, so it is still the instant at which the game clock stood
    // during the pause.
    const double closedAt = m.host.engine().clock().time();
    m.host.RunFrame();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // The limit of five game seconds ends the loop if the panel never hides; the upper bound below
    // then fails.
    while (m.host.Find("GameUI/PanelSetting")->activeInHierarchy() && m.host.engine().clock().time() < closedAt + 5)
        m.host.RunFrame();
    const double hiddenAfter = m.host.engine().clock().time() - closedAt;
    EXPECT_GE(hiddenAfter, 0.5 - 1e-6);
    EXPECT_LT(hiddenAfter, 0.5 + kFrame + 1e-6);
    // Play goes on from where it stood.
    EXPECT_TRUE(m.PlayUntil([&] { return m.table().idTurnPlayer != counter; }, 60 * 60));
}

// Each case leaves at a different moment and compares the energy just before the press with the
// energy afterwards. The unit comes back when the match is left during the announcement, and not
// once play has begun.
TEST(GameManager, LeavingAndPlayingAgain) {
    struct Case {
        const char* name;
        double pressAfter;  // game seconds after the scene load
        bool paused;        // through the settings panel
        const char* button;
        const char* answer;  // the answer to the leave question, when it is asked
        const char* scene;
        // Relative to the value just before the press. OfflineMatch stores 10 with one unit marked
        // as the entry's, so +1 means 11.
        int energyChange;
    };
    const Case cases[] = {
        {"exit during the announcement", 1.0, false, "GameUI/ButtonExitGame", nullptr, "MainMenu", +1},
        {"exit after START!, then leave", 3.0, false, "GameUI/ButtonExitGame", "GameUI/PanelLeave/ButtonLeave",
         "MainMenu", 0},
        {"exit after START!, then stay", 3.0, false, "GameUI/ButtonExitGame", "GameUI/PanelLeave/ButtonStay",
         "GameplayOffline", 0},
        {"exit from the paused settings panel", 1.0, true, "GameUI/PanelSetting/ButtonExit", nullptr, "MainMenu", +1},
    };
    for (const Case& c : cases) {
        // A new match for each case, so that no time scale, panel or energy carries over from the
        // one before.
        OfflineMatch m(3, 11);
        m.host.RunGameSeconds(c.pressAfter);
        if (c.paused) {
            ASSERT_TRUE(m.host.Press("GameUI/ButtonSetting")) << c.name;
        }
        // Without the pause these frames also move the game on by half a second: 1.0 becomes about
        // 1.5, still short of play at about 2.0, so no question is due. In the paused case the
        // announcement stands still.
        m.host.RunFrames(30);  // the panel fades in on real time
        const int energy = m.host.preferences().GetInt(StoredKeys::Energy);
        const uint64_t loads = m.host.engine().sceneLoadCount();
        ASSERT_TRUE(m.host.Press(c.button)) << c.name;
        m.host.RunFrame();
        const GameObject* ask = m.host.Find("GameUI/PanelLeave");
        // The question must be up exactly when the case names an answer; a panel that cannot be
        // found counts as not asked.
        EXPECT_EQ(ask && ask->activeInHierarchy(), c.answer != nullptr) << c.name;
        if (c.answer) {
            EXPECT_EQ(m.host.engine().sceneLoadCount(), loads) << c.name << ": left before the answer";
            ASSERT_TRUE(m.host.Press(c.answer)) << c.name;
            m.host.RunFrame();
        }
        const bool left = std::string(c.scene) == "MainMenu";
        EXPECT_EQ(m.host.engine().activeSceneName(), c.scene) << c.name;
        // The load count tells staying in the match from reloading the same scene, which the scene
        // name alone cannot.
        EXPECT_EQ(m.host.engine().sceneLoadCount(), loads + (left ? 1 : 0)) << c.name;
        if (!left) {
            ask = m.host.Find("GameUI/PanelLeave");
            EXPECT_TRUE(ask && !ask->activeInHierarchy()) << c.name;
        }
        EXPECT_EQ(m.host.preferences().GetInt(StoredKeys::Energy), energy + c.energyChange) << c.name;
        m.host.RunFrames(2);
        // Leaving from the paused settings panel must not carry a scale of 0 into the menu.
        EXPECT_EQ(Time::timeScale(), 1.0f) << c.name;
    }
}

// Tries the three buttons of the end panel in turn. Continue shows an ad and stays, play again
// loads a fresh match, and exit goes to the menu; none of them changes the energy.
TEST(GameManager, EndPanelControls) {
    OfflineMatch m(2, 9);
    ASSERT_TRUE(m.PlayUntil([&] { return m.EndPanelShown(); }));
    const int energy = m.host.preferences().GetInt(StoredKeys::Energy);

    ASSERT_TRUE(m.host.Press("Canvas/EndGame/ButtonContinue"));
    m.host.RunFrame();
    EXPECT_EQ(m.host.preferences().GetInt(StoredKeys::VideoAdRewarded), StoredKeys::RewardContinue);
    EXPECT_EQ(m.host.ads().showCount(), 1);
    m.host.RunFrame();
    EXPECT_EQ(m.host.engine().activeSceneName(), "GameplayOffline");

    const uint64_t loads = m.host.engine().sceneLoadCount();
    // Both matches run in a scene of the same name, so a different instance id is what shows that
    // the manager was replaced.
    const uint32_t before = GameManager::Instance->instanceId();
    ASSERT_TRUE(m.host.Press("Canvas/EndGame/ButtonPlayAgain"));
    m.host.RunFrame();
    EXPECT_EQ(m.host.engine().activeSceneName(), "GameplayOffline");
    EXPECT_EQ(m.host.engine().sceneLoadCount(), loads + 1);
    ASSERT_TRUE(GameManager::Instance);
    EXPECT_NE(GameManager::Instance->instanceId(), before);
    EXPECT_EQ(GameManager::Instance->statusGame, Status::Start);
    EXPECT_EQ(m.host.preferences().GetInt(StoredKeys::Energy), energy);  // playing again costs nothing
    // The fresh match deals again.
    EXPECT_TRUE(
        m.PlayUntil([&] { return GameplayManager::Instance && GameplayManager::Instance->isStartGame; }, 60 * 10));

    // OfflineMatch looks the managers up on each call, so the same helper now follows the second
    // match to its end.
    ASSERT_TRUE(m.PlayUntil([&] { return m.EndPanelShown(); }));
    ASSERT_TRUE(m.host.Press("Canvas/EndGame/ButtonExit"));
    m.host.RunFrame();
    EXPECT_EQ(m.host.engine().activeSceneName(), "MainMenu");
    EXPECT_EQ(m.host.preferences().GetInt(StoredKeys::Energy), energy);
}

namespace {

// A player who enters a quick match from the menu and then leaves or plays again, in some order.
struct Entries {
    // One host lives through all the scenes of a case, so energy and the entry's mark carry from
    // one match to the next.
    HeadlessHost host;

    Entries() {
        PreferenceStore& p = host.preferences();
        p.SetString(StoredKeys::FirstPlayername, "OK");
        p.SetInt(StoredKeys::TypeGame, StoredKeys::QuickMatch);
        p.SetString(StoredKeys::ModeGame, "Offline");
        p.SetInt(StoredKeys::MaxPlayer, 2);
        GameScenes::Register(host.engine());
        host.LoadScene("MainMenu");
        host.RunGameSeconds(2.1);
    }
    int energy() { return host.preferences().GetInt(StoredKeys::Energy); }
    bool In(const char* scene) { return host.engine().activeSceneName() == scene; }
    // Until the new scene's controllers have started.
    void Arrive(const char* scene) {
        // A fatal assertion in a helper returns from that helper alone; the test itself goes on.
        ASSERT_TRUE(host.RunUntil([&] { return In(scene); }, 60 * 10)) << scene;
        host.RunFrames(2);
    }
    void Enter() {
        ASSERT_TRUE(In("MainMenu"));
        ASSERT_TRUE(host.Press("Canvas/ButtonPlay"));
        host.RunFrame();
        Arrive("GameplayOffline");
    }
    // The end panel of the match under way, brought on without playing it out.
    void ToTheEnd() {
        GameManager::Instance->SetEndGame();
        // The press is itself the condition: it is tried again until the button takes it, which
        // happens once the end panel is ready.
        ASSERT_TRUE(host.RunUntil([&] { return host.Press("Canvas/EndGame/ButtonPlayAgain"); }, 60 * 20));
        // The reload happens in this frame. Arrive could not wait for it, because the scene's name
        // is the same before and after.
        host.RunFrame();  // that press was a play-again
        Arrive("GameplayOffline");
    }
};

}  // namespace

// The unit an entry spent comes back once at most, only to the scene that entry led into and
// only before play begins, however the exit and play-again controls are tapped.
TEST(GameManager, EnergyBelongsToOneMatchEntry) {
    enum Step {
        Enter,
        ExitAtReady,
        TwoExitTapsInOneFrame,
        BothExitControlsAtOnce,
        ExitWhilePlaying,
        PlayAgain,
        ExitFromTheEndPanel,
        PlayAgainAndExitInOneFrame
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int energy;  // after the steps, from 15
    };
    // The last case by numbers: entering takes 15 to 14, playing again costs nothing but gives up
    // the refund, so the exit leaves 14. The new entry makes it 13, and its exit at READY brings
    // it back to 14.
    const Case cases[] = {
        {"exit at READY", {Enter, ExitAtReady}, 15},
        {"two exit taps in one frame", {Enter, TwoExitTapsInOneFrame}, 15},
        {"the exit control and the panel's MAIN MENU at once", {Enter, BothExitControlsAtOnce}, 15},
        {"exit while playing", {Enter, ExitWhilePlaying}, 14},
        {"exit from the end panel", {Enter, ExitFromTheEndPanel}, 14},
        {"play again, then exit at READY", {Enter, PlayAgain, ExitAtReady}, 14},
        {"play again, then two exit taps", {Enter, PlayAgain, TwoExitTapsInOneFrame}, 14},
        {"play again twice, then exit at READY", {Enter, PlayAgain, PlayAgain, ExitAtReady}, 14},
        {"play again and exit in one frame", {Enter, PlayAgainAndExitInOneFrame}, 14},
        {"two entries each left at READY", {Enter, ExitAtReady, Enter, ExitAtReady}, 15},
        {"play again and leave, then a new entry left at READY",
         {Enter, PlayAgain, ExitAtReady, Enter, ExitAtReady},
         14},
    };
    for (const Case& c : cases) {
        Entries e;
        ASSERT_EQ(e.energy(), 15) << c.name;
        for (Step s : c.steps) {
            HeadlessHost& h = e.host;
            switch (s) {
                case Enter: e.Enter(); break;
                case ExitAtReady:
                    // Half a second in, the announcement is still running, since play starts at
                    // about two seconds.
                    h.RunGameSeconds(0.5);
                    ASSERT_TRUE(h.Press("GameUI/ButtonExitGame")) << c.name;
                    h.RunFrame();
                    break;
                case TwoExitTapsInOneFrame:
                    h.RunGameSeconds(0.5);
                    ASSERT_TRUE(h.Press("GameUI/ButtonExitGame")) << c.name;
                    // No frame runs between the taps, so both land before the scene can change;
                    // the refund must still be one unit, giving 15 and not 16.
                    ASSERT_TRUE(h.Press("GameUI/ButtonExitGame")) << c.name;
                    h.RunFrame();
                    break;
                case BothExitControlsAtOnce:
                    h.RunGameSeconds(0.5);
                    ASSERT_TRUE(h.Click("GameUI/ButtonExitGame")) << c.name;
                    // Called directly to bring up the panel's own exit button before a frame runs,
                    // so that both exits are taken from the same moment.
                    GameManager::Instance->ShowPanelSetting();
                    ASSERT_TRUE(h.Click("GameUI/PanelSetting/ButtonExit")) << c.name;
                    h.RunFrame();
                    break;
                case ExitWhilePlaying:
                    h.RunGameSeconds(2.5);
                    // Guards the case itself: were the match still in its announcement, the exit
                    // would refund and the result would say nothing about leaving during play.
                    ASSERT_EQ(GameManager::Instance->statusGame, Status::Playing) << c.name;
                    ASSERT_TRUE(h.Press("GameUI/ButtonExitGame")) << c.name;
                    h.RunFrame();
                    ASSERT_TRUE(h.Press("GameUI/PanelLeave/ButtonLeave")) << c.name;
                    h.RunFrame();
                    break;
                case PlayAgain: e.ToTheEnd(); break;
                case ExitFromTheEndPanel:
                    GameManager::Instance->SetEndGame();
                    ASSERT_TRUE(h.RunUntil([&] { return h.Press("Canvas/EndGame/ButtonExit"); }, 60 * 20)) << c.name;
                    h.RunFrame();
                    break;
                case PlayAgainAndExitInOneFrame:
                    GameManager::Instance->SetEndGame();
                    ASSERT_TRUE(h.RunUntil([&] { return h.Press("Canvas/EndGame/ButtonPlayAgain"); }, 60 * 20));
                    ASSERT_TRUE(h.Press("Canvas/EndGame/ButtonExit")) << c.name;
                    h.RunFrame();
                    // Whichever came first was taken: a second way out is not.
                    h.RunFrames(2);
                    // Either button may win. If play again did, the fresh match is left at READY;
                    // both routes must end at 14, as neither may refund the unit.
                    if (e.In("GameplayOffline")) {
                        h.RunGameSeconds(0.5);
                        ASSERT_TRUE(h.Press("GameUI/ButtonExitGame")) << c.name;
                        h.RunFrame();
                    }
                    break;
            }
            // Enter and PlayAgain wait for their own scene. The other steps end in the menu, which
            // must be faded in before a following Enter can press play.
            if (s != Enter && s != PlayAgain) {
                e.Arrive("MainMenu");
                h.RunGameSeconds(2.1);  // the menu's fade-in
            }
        }
        EXPECT_EQ(e.energy(), c.energy) << c.name;
        // No mark of a spent unit may be left behind, or a later exit could refund it a second
        // time.
        EXPECT_EQ(e.host.preferences().GetInt(StoredKeys::EnergyOfEntry), 0) << c.name;
    }
}
