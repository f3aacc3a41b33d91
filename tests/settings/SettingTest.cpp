#include <gtest/gtest.h>

#include <string>

#include "audio/SoundManager.h"
#include "hosts/headless/HeadlessHost.h"
#include "keys/StoredKeys.h"
#include "match/OfflineMatch.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "scenes/SceneControllers.h"
#include "scenes/SettingPanelLayout.h"
#include "settings/Setting.h"

using namespace vex;
using K = StoredKeys;

namespace {

// The timing checks count in frames of this length, so it must match the host's step.
constexpr double kFrame = 1.0 / 60.0;

// A scene with the sound manager and the settings panel, as the menu lays it out.
struct PanelFixture : ::testing::Test {
    HeadlessHost host;
    // Filled in by the scene's build callback, so null until Open has loaded the scene.
    Setting* setting = nullptr;

    void Open() {
        host.engine().RegisterScene("S", [this](Engine& e) {
            SceneControllers::Build(e);
            GameObject* canvas = e.CreateObject("Canvas");
            setting = SettingPanelLayout::Build(e, canvas, "CLOSE").setting;
        });
        host.LoadScene("S");
        host.RunFrame();
        SettingPanelLayout::Show(host.Find("Canvas/PanelSetting"));
        host.RunFrames(30);  // the fade-in
    }
    Slider& SliderAt(const char* name) {
        return *host.Find(std::string("Canvas/PanelSetting/") + name)->GetComponent<Slider>();
    }
    std::string TrackLabel() {
        return host.Find("Canvas/PanelSetting/PickMusic/Track/Value/Text")->GetComponent<Text>()->text;
    }
    float MusicVolume() {
        return SoundManager::Instance->listBackgroundMusic->GetChild(0)->GetComponent<AudioSource>()->volume();
    }
    std::string FaceOf(const std::string& name) {
        return host.Find("Canvas/PanelSetting/" + name)->GetComponent<Image>()->sprite;
    }
    bool Shown(const char* name) { return host.Find(std::string("Canvas/PanelSetting/") + name)->activeSelf(); }
    void Press(const char* name) {
        ASSERT_TRUE(host.Press(std::string("Canvas/PanelSetting/") + name)) << name;
        host.RunFrame();
    }
};

}  // namespace

TEST_F(PanelFixture, FirstStartWritesTheDefaultsAndShowsThem) {
    Open();
    auto& p = host.preferences();
    EXPECT_EQ(p.GetInt(K::Quality), 0);
    // The default scale belongs to the lowest quality: 3 - 1.8 * 11/18 = 1.9, the factor checked
    // below.
    EXPECT_FLOAT_EQ(p.GetFloat(K::RenderScale), 11.0f / 18.0f);
    EXPECT_EQ(p.GetString(K::Sound), "OK");
    EXPECT_FLOAT_EQ(p.GetFloat(K::SoundSlider), 1.0f);
    EXPECT_FLOAT_EQ(p.GetFloat(K::MusicSlider), 0.4f);
    EXPECT_EQ(p.GetString(K::ColourSymbols), "");
    EXPECT_EQ(TrackLabel(), "#1");
    EXPECT_FLOAT_EQ(SliderAt("VolumeSlider").value(), 1.0f);
    EXPECT_FLOAT_EQ(SliderAt("MusicSlider").value(), 0.4f);
    EXPECT_TRUE(Shown("SoundOn"));
    EXPECT_FALSE(Shown("SoundOff"));
    EXPECT_TRUE(Shown("Quality/ButtonLow/Check"));
    EXPECT_FALSE(Shown("Quality/ButtonHigh/Check"));
    EXPECT_FLOAT_EQ(host.audio().masterVolume(), 1.0f);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.4f);
    // The stored graphics are applied as the scene starts.
    EXPECT_NEAR(host.renderer().upscaleFactor(), 1.9f, 1e-5);
    EXPECT_EQ(host.renderer().qualityLevel(), 0);
    EXPECT_FALSE(host.renderer().colourSymbols());
}

TEST_F(PanelFixture, WithSoundOffTheVolumeSliderStoresButTheMasterStaysSilent) {
    // Marks the first start as done; otherwise the default would replace the stored sound setting.
    host.preferences().SetString(K::FirstSound, "OK");
    host.preferences().SetString(K::Sound, "");
    Open();
    EXPECT_EQ(host.audio().masterVolume(), 0.0f);
    EXPECT_EQ(MusicVolume(), 0.0f);
    EXPECT_TRUE(Shown("SoundOff"));
    SliderAt("VolumeSlider").SetValue(0.3f);
    EXPECT_FLOAT_EQ(host.preferences().GetFloat(K::SoundSlider), 0.3f);
    EXPECT_EQ(host.audio().masterVolume(), 0.0f);
    EXPECT_TRUE(host.LogContains("0.3"));
    // Turning the sound on brings back both the master volume and the music.
    Press("SoundOff");
    EXPECT_EQ(host.preferences().GetString(K::Sound), "OK");
    EXPECT_FLOAT_EQ(host.audio().masterVolume(), 0.3f);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.4f);
    EXPECT_TRUE(Shown("SoundOn"));
    // The button names give the present state, not the action: SoundOn is visible while sound is
    // on, and pressing it turns sound off.
    Press("SoundOn");
    EXPECT_EQ(host.preferences().GetString(K::Sound), "");
    EXPECT_EQ(host.audio().masterVolume(), 0.0f);
}

// Each slider keeps its own key: moved to different values, a reload shows each where it was
// left, and every scene starts at the stored volumes, with or without sliders of its own.
TEST_F(PanelFixture, EachSliderIsStoredUnderItsOwnKeyAndAReloadShowsIt) {
    host.engine().RegisterScene("Bare", [](Engine& e) {
        SceneControllers::Build(e);
        e.CreateObject("Controller")->AddComponent<Setting>();
    });
    Open();
    SliderAt("VolumeSlider").SetValue(0.2f);
    SliderAt("MusicSlider").SetValue(0.7f);
    EXPECT_FLOAT_EQ(host.preferences().GetFloat(K::SoundSlider), 0.2f);
    EXPECT_FLOAT_EQ(host.preferences().GetFloat(K::MusicSlider), 0.7f);
    for (const char* scene : {"S", "Bare", "S"}) {
        host.audio().SetMasterVolume(1);
        SoundManager::Instance->SetVolumnBackgroundMusic(1);
        host.LoadScene(scene);
        host.RunFrame();
        EXPECT_FLOAT_EQ(host.audio().masterVolume(), 0.2f) << scene;
        EXPECT_FLOAT_EQ(MusicVolume(), 0.7f) << scene;
        if (std::string(scene) == "S") {
            EXPECT_FLOAT_EQ(SliderAt("VolumeSlider").value(), 0.2f);
            EXPECT_FLOAT_EQ(SliderAt("MusicSlider").value(), 0.7f);
        }
    }
    // The first move after the reload is stored, not taken back.
    SliderAt("MusicSlider").SetValue(0.5f);
    EXPECT_FLOAT_EQ(host.preferences().GetFloat(K::MusicSlider), 0.5f);
    EXPECT_FLOAT_EQ(host.preferences().GetFloat(K::SoundSlider), 0.2f);
}

// A slider already at its stored value raises no first event: the player's first move is
// then stored, not undone.
TEST_F(PanelFixture, TheFirstMoveOfASliderAlreadyAtItsValueCounts) {
    host.preferences().SetString(K::FirstSoundSlider, "OK");
    host.preferences().SetFloat(K::SoundSlider, 0.0f);
    Open();
    // Positions count from the middle, so 0 gives the value 0.5, not the low end where the slider
    // stands.
    SliderAt("VolumeSlider").PointerAt(0);  // a touch on its middle
    EXPECT_FLOAT_EQ(host.preferences().GetFloat(K::SoundSlider), 0.5f);
    EXPECT_FLOAT_EQ(host.audio().masterVolume(), 0.5f);
}

TEST_F(PanelFixture, RenderScaleSetsTheUpscalingFactor) {
    Open();
    struct Case {
        float scale, factor;
    };
    // Each scale differs from the slider's value before it, starting from the default 11/18, so
    // every SetValue is a real change. For 0.5 the factor is 3 - 0.9 = 2.1.
    const Case cases[] = {{0.5f, 2.1f}, {1.0f, 1.2f}, {0.0f, 3.0f}, {11.0f / 18.0f, 1.9f}};
    for (const Case& c : cases) {
        SliderAt("RenderScaleSlider").SetValue(c.scale);
        EXPECT_NEAR(host.renderer().upscaleFactor(), c.factor, 1e-5) << c.scale;
        EXPECT_FLOAT_EQ(host.preferences().GetFloat(K::RenderScale), c.scale);
        EXPECT_EQ(host.renderer().preset(), RendererSettings::UpscalerPreset::Custom);
        EXPECT_FLOAT_EQ(host.renderer().sharpness(), 1.0f);
    }
    // A scale below 0 counts as 0; the plain formula would give 3.9.
    EXPECT_FLOAT_EQ(Setting::UpscaleFactorFor(-0.5f), 3.0f);
}

TEST_F(PanelFixture, HighQualityReplacesAHandSetRenderScaleHalfASecondLater) {
    Open();
    SliderAt("RenderScaleSlider").SetValue(0.3f);
    Press("Quality/ButtonHigh");
    EXPECT_EQ(host.preferences().GetInt(K::Quality), 2);
    EXPECT_TRUE(Shown("Quality/ButtonHigh/Check"));
    EXPECT_FALSE(Shown("Quality/ButtonLow/Check"));
    // The chosen button stands out from the two others, not by its small check alone.
    for (const char* b : {"ButtonLow", "ButtonMedium", "ButtonHigh"})
        EXPECT_EQ(FaceOf(std::string("Quality/") + b),
                  std::string(b) == "ButtonHigh" ? Setting::kChosenFace : Setting::kOtherFace)
            << b;
    // The level and its effects at once; the upscaler after its wait.
    EXPECT_EQ(host.renderer().qualityLevel(), 2);
    EXPECT_TRUE(host.renderer().IsEffectEnabled("Bloom"));
    const double pressed = host.engine().clock().time() - kFrame;  // the click ran in the last frame
    host.RunUntil([&] { return host.engine().clock().time() >= pressed + 0.5 - kFrame - 1e-9; });
    EXPECT_NEAR(host.renderer().upscaleFactor(), 3.0f - 1.8f * 0.3f, 1e-5);
    EXPECT_FLOAT_EQ(host.preferences().GetFloat(K::RenderScale), 0.3f);
    host.RunFrames(2);
    EXPECT_NEAR(host.renderer().upscaleFactor(), 1.5f, 1e-5);
    EXPECT_NEAR(host.preferences().GetFloat(K::RenderScale), 15.0f / 18.0f, 1e-5);
    EXPECT_NEAR(SliderAt("RenderScaleSlider").value(), 15.0f / 18.0f, 1e-5);
}

TEST_F(PanelFixture, EachQualityLevelSwitchesItsEffects) {
    Open();
    struct Case {
        int quality;
        // Equals the quality except for 7, which keeps the level 0 of the row before it, so the
        // order of those rows matters.
        int level;
        bool whiteBalance, splitToning, bloom;
        float factor;
    };
    // A stored value outside 0-2 leaves the level and the effects as they were.
    const Case cases[] = {{1, 1, true, true, false, 1.7f},
                          {2, 2, true, true, true, 1.5f},
                          {0, 0, false, false, false, 1.9f},
                          {7, 0, false, false, false, -1.0f}};
    for (const Case& c : cases) {
        host.preferences().SetInt(K::Quality, c.quality);
        setting->HandleQuality(false);
        // Outlasts the upscaler's half-second wait, so the render scale has been rewritten by the
        // time it is checked.
        host.RunGameSeconds(0.6);
        auto& r = host.renderer();
        EXPECT_EQ(r.qualityLevel(), c.level) << c.quality;
        EXPECT_TRUE(r.IsEffectEnabled("Tonemapping")) << c.quality;
        EXPECT_TRUE(r.IsEffectEnabled("ShadowsMidtonesHighlights")) << c.quality;
        EXPECT_TRUE(r.IsEffectEnabled("Vignette")) << c.quality;
        EXPECT_FALSE(r.IsEffectEnabled("DepthOfField")) << c.quality;
        EXPECT_EQ(r.IsEffectEnabled("WhiteBalance"), c.whiteBalance) << c.quality;
        EXPECT_EQ(r.IsEffectEnabled("SplitToning"), c.splitToning) << c.quality;
        EXPECT_EQ(r.IsEffectEnabled("Bloom"), c.bloom) << c.quality;
        // The slider then follows the stored render scale, which the factor -1 makes 1.
        const float scale = c.factor < 0 ? 1.0f : 1.0f - (c.factor - 1.2f) / 1.8f;
        // For factor 1.7 this expects 1 - 0.5 / 1.8 = 13/18. For -1 the formula would give about
        // 2.22, above the slider's range, hence the fixed 1.
        EXPECT_NEAR(host.preferences().GetFloat(K::RenderScale), scale, 1e-5) << c.quality;
    }
}

// Slowed play (the ending's slow motion) holds the upscaler too, until the time scale is 1 again.
TEST_F(PanelFixture, TheUpscalerWaitsForFullSpeed) {
    Open();
    Time::SetTimeScale(0.5f);
    Press("Quality/ButtonMedium");
    // Four times the upscaler's wait, so a factor still at 1.9 shows that the time scale holds it
    // back. The wait itself is over, which is why one frame at full speed is enough.
    host.RunGameSeconds(2);
    EXPECT_NEAR(host.renderer().upscaleFactor(), 1.9f, 1e-5);
    Time::SetTimeScale(1);
    host.RunFrame();
    EXPECT_NEAR(host.renderer().upscaleFactor(), 1.7f, 1e-5);
}

// Applying on load puts the stored render scale on at once; the routine's own values follow.
TEST_F(PanelFixture, QualityOnLoadAppliesTheStoredRenderScaleUntilTheUpscalerReplacesIt) {
    Open();
    host.preferences().SetInt(K::Quality, 1);
    host.preferences().SetFloat(K::RenderScale, 0.3f);
    // Checked before any frame runs: the stored 0.3 takes effect inside the call, as 3 - 0.54 =
    // 2.46.
    setting->HandleQuality(true);
    EXPECT_NEAR(host.renderer().upscaleFactor(), 3.0f - 1.8f * 0.3f, 1e-5);
    EXPECT_NEAR(SliderAt("RenderScaleSlider").value(), 0.3f, 1e-6);
    host.RunGameSeconds(0.6);
    EXPECT_NEAR(host.renderer().upscaleFactor(), 1.7f, 1e-5);
    // The quality's factor 1.7 also replaces the stored 0.3, with (3 - 1.7) / 1.8 = 13/18.
    EXPECT_NEAR(host.preferences().GetFloat(K::RenderScale), 13.0f / 18.0f, 1e-5);
}

TEST_F(PanelFixture, TheTrackPickerStepsAndNamesTheTrack) {
    Open();
    Press("PickMusic/ButtonNext");
    EXPECT_EQ(host.preferences().GetInt(K::IDBackgroundMusic), 1);
    EXPECT_EQ(TrackLabel(), "#2");
    Press("PickMusic/ButtonPrevious");
    // The first press went back from index 1 to 0; this one wraps to the last track. Labels count
    // from 1, so it shows kTrackCount itself.
    Press("PickMusic/ButtonPrevious");
    EXPECT_EQ(host.preferences().GetInt(K::IDBackgroundMusic), SceneControllers::kTrackCount - 1);
    EXPECT_EQ(TrackLabel(), "#" + std::to_string(SceneControllers::kTrackCount));
}

TEST_F(PanelFixture, ColourSymbolsAreStoredAndReachTheRenderer) {
    Open();
    EXPECT_TRUE(Shown("ColourSymbolsOff"));
    Press("ColourSymbolsOff");
    EXPECT_EQ(host.preferences().GetString(K::ColourSymbols), "OK");
    EXPECT_TRUE(host.renderer().colourSymbols());
    EXPECT_TRUE(Shown("ColourSymbolsOn"));
    // A new scene starts with them as stored.
    host.renderer().SetColourSymbols(false);
    host.LoadScene("S");
    host.RunFrame();
    EXPECT_TRUE(host.renderer().colourSymbols());
}

// The panel pauses an offline match: a quality chosen there reaches the upscaler only once
// play goes on, even though the panel hides meanwhile.
TEST(SettingInMatch, APausedMatchDelaysTheUpscaler) {
    test::OfflineMatch m(4, 7);
    ASSERT_TRUE(m.PlayUntil([&] { return m.table().isStartGame && m.now() > 4; }));
    ASSERT_TRUE(m.host.Press("GameUI/ButtonSetting"));
    m.host.RunFrames(30);
    // The rest depends on this: with time running, the upscaler would change during the five
    // seconds below.
    ASSERT_EQ(Time::timeScale(), 0.0f);
    ASSERT_TRUE(m.host.Press("GameUI/PanelSetting/Quality/ButtonHigh"));
    m.host.RunFrame();
    EXPECT_EQ(m.host.renderer().qualityLevel(), 2);
    m.host.RunSeconds(5);
    EXPECT_NEAR(m.host.renderer().upscaleFactor(), 1.9f, 1e-5);
    ASSERT_TRUE(m.host.Press("GameUI/PanelSetting/ButtonClose"));
    m.host.RunFrame();
    // Taken after the frame that handled the close, so it may lie slightly off the moment play
    // resumed; the check on the half second allows two frames, about 0.033 s.
    const double resumed = m.host.engine().clock().time();
    // 1.6 lies between the old factor 1.9 and the new 1.5, so this stops on the frame where the
    // upscaler changes.
    m.host.RunUntil([&] { return m.host.renderer().upscaleFactor() < 1.6f; }, 120);
    EXPECT_NEAR(m.host.renderer().upscaleFactor(), 1.5f, 1e-5);
    EXPECT_NEAR(m.host.engine().clock().time() - resumed, 0.5, 2 * kFrame);
    EXPECT_NEAR(m.host.preferences().GetFloat(K::RenderScale), 15.0f / 18.0f, 1e-5);
}

TEST(SettingInMatch, MainMenuFromThePanelAsksWhileTheMatchIsUnderWay) {
    test::OfflineMatch m(3, 5);
    ASSERT_TRUE(m.PlayUntil([&] { return m.flow().statusGame == GameManager::StatusGame::Playing; }));
    ASSERT_TRUE(m.host.Press("GameUI/ButtonSetting"));
    m.host.RunFrames(30);
    // Counted before the click: the same count two frames later shows that ButtonExit opened the
    // question without loading a scene. The main menu loads after ButtonLeave confirms.
    const uint64_t loads = m.host.engine().sceneLoadCount();
    ASSERT_TRUE(m.host.Press("GameUI/PanelSetting/ButtonExit"));
    m.host.RunFrames(2);
    EXPECT_EQ(m.host.engine().sceneLoadCount(), loads);
    EXPECT_TRUE(m.host.Find("GameUI/PanelLeave")->activeInHierarchy());
    ASSERT_TRUE(m.host.Press("GameUI/PanelLeave/ButtonLeave"));
    m.host.RunFrames(2);
    EXPECT_EQ(m.host.engine().activeSceneName(), "MainMenu");
}

// Where the host shows the table through its plain upscale, the quality levels look alike: the
// panel says so there, and only there.
TEST_F(PanelFixture, ThePanelSaysWhenTheQualityLevelsShowNoColourEffects) {
    for (bool plain : {false, true}) {
        host.renderer().plain = plain;
        Open();
        EXPECT_EQ(Shown("QualityNote"), plain) << plain;
    }
}
