/*
 * Checks how the scene's SoundManager plays effects, clicks and music, judging it by the audio
 * events the headless host records and by the AudioSource objects alive in the scene. Each test
 * gets a fresh host whose scene "S" is built by SceneControllers::Build, and sm() reaches the
 * manager through its static Instance. Loops that count plays clear the recorder before each case,
 * because events pile up from one case to the next.
 */
#include <gtest/gtest.h>

#include <functional>

#include "audio/SoundManager.h"
#include "keys/StoredKeys.h"
#include "hosts/headless/HeadlessHost.h"
#include "scenes/SceneControllers.h"

using namespace vex;

namespace {

struct SoundFixture : ::testing::Test {
    HeadlessHost host;
    void SetUp() override {
        host.engine().RegisterScene("S", [](Engine& e) { SceneControllers::Build(e); });
        host.LoadScene("S");
        host.RunFrame();
        // A fatal failure in SetUp keeps the test body from running, so sm() can dereference
        // Instance without a check.
        ASSERT_TRUE(SoundManager::Instance);
    }
    SoundManager& sm() { return *SoundManager::Instance; }
    int Copies() { return static_cast<int>(host.FindObjectsOfType<AudioSource>().size()); }
    // Runs frames until the whoosh gate has just opened.
    void AlignToGateOpening() {
        ASSERT_TRUE(host.RunUntil([&] { return sm().isCanPlaySoundWhoosh && sm().timeSoundWhoosh == 0; }, 100));
    }
};

}  // namespace

TEST_F(SoundFixture, WhooshGateLetsOneThroughPerWindow) {
    struct Case {
        int framesApart;
        int expected;
    };
    const Case cases[] = {{6, 1}, {12, 2}};  // 0.1 s and 0.2 s apart
    for (const Case& c : cases) {
        host.audio().Clear();
        // Without this, the number of whooshes let through would depend on where in the window the
        // first call landed.
        AlignToGateOpening();
        sm().PlaySoundWhoosh();
        host.RunFrames(c.framesApart);
        sm().PlaySoundWhoosh();
        EXPECT_EQ(host.audio().CountPlayed("whoosh"), c.expected) << c.framesApart << " frames apart";
        host.RunFrames(20);
    }
}

TEST_F(SoundFixture, TrackSteppingWrapsAtBothEnds) {
    struct Case {
        int from;
        bool next;
        int to;
    };
    // There are three tracks, 0 to 2. The last case starts from a stored index outside them:
    // stepping on from 7 must give 0, where a plain (7 + 1) % 3 would give 2.
    const Case cases[] = {{2, true, 0}, {0, false, 2}, {0, true, 1}, {1, false, 0}, {7, true, 0}};
    for (const Case& c : cases) {
        host.preferences().SetInt(StoredKeys::IDBackgroundMusic, c.from);
        host.audio().Clear();
        if (c.next)
            sm().ButtonNextBackgroundMusic();
        else
            sm().ButtonPreviousBackgroundMusic();
        EXPECT_EQ(host.preferences().GetInt(StoredKeys::IDBackgroundMusic), c.to);
        const std::string clip = "music" + std::to_string(c.to + 1);
        EXPECT_EQ(host.audio().CountPlayed(clip), 1) << clip;
        EXPECT_EQ(host.audio().CountPlayed("music1") + host.audio().CountPlayed("music2") +
                      host.audio().CountPlayed("music3"),
                  1);
    }
    // A stored index beyond the tracks plays none.
    host.preferences().SetInt(StoredKeys::IDBackgroundMusic, 5);
    // The last case played music1, which would otherwise bring the sum below to 1.
    host.audio().Clear();
    sm().PlayBackgroundMusic();
    EXPECT_EQ(
        host.audio().CountPlayed("music1") + host.audio().CountPlayed("music2") + host.audio().CountPlayed("music3"),
        0);
}

// A copy takes the manager's mute state at the moment it is made: the flip starts before Mute()
// and is recorded as audible, the effect starts while muted and is recorded as muted.
TEST_F(SoundFixture, MutedManagerMakesSilentCopiesAndLaterMutingKeepsPlayingOnes) {
    sm().PlaySoundFlipCard();
    sm().Mute();
    sm().PlaySoundEffectCard();
    sm().Normal();
    auto flips = host.audio().Played("flipCard");
    auto effects = host.audio().Played("effectCard");
    ASSERT_EQ(flips.size(), 1u);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_FALSE(flips[0].muted);
    EXPECT_TRUE(effects[0].muted);
    for (const auto& e : host.audio().events())
        if (e.source == flips[0].source) {
            EXPECT_FALSE(e.muted);  // muting the manager left it alone
        }
}

TEST_F(SoundFixture, SoundObjectsLiveTheirLifetime) {
    struct Case {
        std::function<void()> play;
        double lifetime;
    };
    const Case cases[] = {{[&] { sm().PlaySoundFlipCard(); }, 2.0},
                          {[&] { sm().PlaySoundWhoosh(); }, 2.0},
                          {[&] { sm().PlaySoundWin(); }, 1.0},
                          {[&] { sm().PlaySoundCoin(); }, 1.0}};
    for (const Case& c : cases) {
        // A closed gate would swallow the whoosh, and the copy expected below would not appear.
        AlignToGateOpening();
        const int before = Copies();
        c.play();
        EXPECT_EQ(Copies(), before + 1);
        // Looks just before and just after the end: for a lifetime of 2.0 s, at 1.95 s and at 2.05
        // s.
        host.RunGameSeconds(c.lifetime - 0.05);
        EXPECT_EQ(Copies(), before + 1);
        host.RunGameSeconds(0.1);
        EXPECT_EQ(Copies(), before);
    }
}

TEST_F(SoundFixture, ClicksUseTheManagersOwnSource) {
    sm().PlayClickRight();
    sm().PlayClickWrong();
    auto right = host.audio().Played("clickRight");
    auto wrong = host.audio().Played("clickWrong");
    ASSERT_EQ(right.size(), 1u);
    ASSERT_EQ(wrong.size(), 1u);
    // A click plays on the manager's audioSource, so its events carry that source's id and not
    // that of a copy.
    EXPECT_EQ(right[0].source, sm().audioSource->instanceId());
    EXPECT_EQ(wrong[0].source, sm().audioSource->instanceId());
}

TEST_F(SoundFixture, ASceneWithItsOwnManagerKeepsTheFirstAndItsTrack) {
    SoundManager* first = SoundManager::Instance;
    // The load in SetUp started the first track once. The count must stay the same after the
    // second load, which shows that the music was not restarted.
    const int plays = host.audio().CountPlayed("music1");
    EXPECT_EQ(plays, 1);
    host.LoadScene("S");
    host.RunFrame();
    EXPECT_EQ(SoundManager::Instance.get(), first);
    EXPECT_EQ(host.FindObjectsOfType<SoundManager>().size(), 1u);
    EXPECT_EQ(host.audio().CountPlayed("music1"), plays);
    EXPECT_TRUE(first->listBackgroundMusic->GetChild(0)->GetComponent<AudioSource>()->isPlaying());
}
