/*
 * Builds the settings panel from top to bottom and connects its controls to a Setting component.
 * Each control is wired in two directions: its listener calls Setting, and Setting receives the
 * control or its object so it can show the current state. Build returns the hidden panel, the
 * Setting and the close button to the caller; Show opens the panel later, and UIPanel closes it.
 */
#include "scenes/SettingPanelLayout.h"

#include <string>

#include "audio/SoundManager.h"
#include "frontend/UIPanel.h"
#include "platform/Animator.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Slider.h"
#include "platform/Text.h"
#include "scenes/SceneBuilder.h"
#include "settings/Setting.h"

namespace vex {

namespace {

constexpr float kLabelX = -410;  // left edge of the row titles
constexpr float kRowFont = 44;

// Labels are placed by their centre, so half the width of 560 is added to kLabelX: the centre is
// at -130 and the left edge at -410.
void RowTitle(const SceneBuilder& make, GameObject* panel, const char* name, float y, const char* text) {
    Text* t = make.Label(name, panel, {kLabelX + 280, y}, {560, 70}, text, kRowFont);
    t->alignment = TextAlignment::MiddleLeft;
    t->bold = true;
}

// A track with a fill; the whole bar takes presses and drags.
Slider* MakeSlider(const SceneBuilder& make, GameObject* panel, const char* name, float y) {
    GameObject* bar = make.ImageRect(name, panel, {0, y}, {800, 64}, "slider-track", true);
    // The fill is as large as the track and catches no presses itself, which leaves them to the
    // bar that carries the Slider.
    GameObject* fill = make.ImageRect("Fill", bar, {0, 0}, {800, 64}, "slider-fill");
    auto* slider = bar->AddComponent<Slider>();
    slider->fill = fill->GetComponent<Image>();
    return slider;
}

// One face of an on/off switch: the face that shows is the state, and a press gives the other.
Button* SwitchFace(const SceneBuilder& make, GameObject* panel, const char* name, float y, bool on) {
    // Both faces of a switch share one place, so Setting is given both objects in order to show
    // one at a time.
    return make.ImageButton(name, panel, {300, y}, {220, 96}, on ? "switch-on" : "switch-off", on ? "ON" : "OFF", 40);
}

}  // namespace

SettingPanelLayout::Objects SettingPanelLayout::Build(Engine& e, GameObject* parent, const char* closeText) {
    const SceneBuilder make(e);
    Objects out;
    // Setting sits on an object of its own beside the panel, so hiding the panel does not make it
    // inactive.
    GameObject* holder = e.CreateObject("PanelSettingController", parent);
    Ref<Setting> setting = holder->AddComponent<Setting>();
    setting->isForSettingPanel = true;
    out.setting = setting.get();

    GameObject* panel = make.Rect("PanelSetting", parent, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    auto* dim = panel->AddComponent<Image>();
    dim->color = Color{0, 0, 0, 0.6f};
    panel->AddComponent<CanvasGroup>();
    auto* anim = panel->AddComponent<Animator>();
    AnimationState in = AnimationState::Fade("Fade-in", 0, 1, 0.3f);
    // Lets the opening fade run even while game time stands still.
    in.unscaledTime = true;
    anim->AddState(in);
    anim->AddState(AnimationState::Fade("Fade-out", 1, 0, UIPanel::kCloseSeconds));
    Ref<UIPanel> closer = panel->AddComponent<UIPanel>();
    make.ImageRect("Window", panel, {0, 0}, {960, 1600}, "panel-window", true);
    make.Label("Title", panel, {0, 690}, {800, 110}, "SETTINGS", 72)->bold = true;

    RowTitle(make, panel, "SoundTitle", 540, "SOUND");
    Button* on = SwitchFace(make, panel, "SoundOn", 540, true);
    Button* off = SwitchFace(make, panel, "SoundOff", 540, false);
    // The ON face passes 0 and the OFF face 1; the colour symbols switch below follows the same
    // rule.
    on->onClick.AddListener([setting] {
        if (setting) setting->OnClickSound(0);
    });
    off->onClick.AddListener([setting] {
        if (setting) setting->OnClickSound(1);
    });
    setting->switchOnSound = on->gameObject();
    setting->switchOffSound = off->gameObject();

    RowTitle(make, panel, "VolumeTitle", 420, "VOLUME");
    Slider* volume = MakeSlider(make, panel, "VolumeSlider", 340);
    // The new value is dropped here, since Setting gets the slider itself just below. The other
    // two sliders work the same way.
    volume->onValueChanged.AddListener([setting](float) {
        if (setting) setting->OnValueChangedVolume();
    });
    setting->volumeSlider = volume;

    RowTitle(make, panel, "MusicTitle", 230, "MUSIC");
    Slider* music = MakeSlider(make, panel, "MusicSlider", 150);
    music->onValueChanged.AddListener([setting](float) {
        if (setting) setting->OnValueChangedMusic();
    });
    setting->musicSlider = music;

    // The picker's children are found by index: the label holder, then next, then previous.
    GameObject* pick = make.Rect("PickMusic", panel, {0, 30}, {800, 110});
    GameObject* track = make.Rect("Track", pick, {0, 0}, {420, 110});
    // Holds child position 0, so that the title is child 1 and the value child 2.
    make.Rect("Icon", track, {0, 0}, {1, 1});
    // Half the width of 440 is added here, which puts the left edge at -410, in line with the row
    // titles.
    Text* trackTitle = make.Label("Title", track, {kLabelX + 220, 0}, {440, 70}, "TRACK", kRowFont);
    trackTitle->alignment = TextAlignment::MiddleLeft;
    trackTitle->bold = true;
    // Centred at 270, midway between the arrows at 145 and 395.
    GameObject* value = make.Rect("Value", track, {270, 0}, {160, 100});
    make.Label("Text", value, {0, 0}, {160, 100}, "#1", 52)->bold = true;
    // Next stands to the right of previous but must be made first, as the child order counts and
    // not the position.
    make.ImageButton("ButtonNext", pick, {395, 0}, {110, 110}, "arrow-right");
    make.ImageButton("ButtonPrevious", pick, {145, 0}, {110, 110}, "arrow-left");
    setting->pickMusic = pick;

    RowTitle(make, panel, "QualityTitle", -90, "QUALITY");
    GameObject* quality = make.Rect("Quality", panel, {0, -190}, {840, 120});
    const char* names[3] = {"ButtonLow", "ButtonMedium", "ButtonHigh"};
    const char* texts[3] = {"LOW", "MEDIUM", "HIGH"};
    for (int i = 0; i < 3; ++i) {
        // Centres at -290, 0 and 290 with a width of 280 leave 10 between the buttons.
        Button* b = make.ImageButton(names[i], quality, {-290.0f + 290.0f * i, 0}, {280, 110}, "button");
        // The check mark must be the button's first child.
        make.ImageRect("Check", b->gameObject(), {-104, 0}, {50, 50}, "check-mark")->SetActive(false);
        make.Label("Text", b->gameObject(), {24, 0}, {200, 110}, texts[i], 36)->bold = true;
        // The index is captured by value, because the loop variable is gone by the time of a
        // press. The choice is passed on first and handled after.
        b->onClick.AddListener([setting, i] {
            if (!setting) return;
            setting->OnClickQuality(i);
            setting->HandleQuality(false);
        });
        // Added in loop order, so a button's place in the list equals the index its listener
        // passes.
        setting->listButtonQuality.emplace_back(b);
    }

    RowTitle(make, panel, "RenderScaleTitle", -320, "RENDER SCALE");
    Slider* scale = MakeSlider(make, panel, "RenderScaleSlider", -400);
    scale->onValueChanged.AddListener([setting](float) {
        if (setting) setting->OnValueChangedRenderScale();
    });
    setting->renderScaleSlider = scale;

    RowTitle(make, panel, "ColourSymbolsTitle", -520, "COLOUR SYMBOLS");
    Button* symbolsOn = SwitchFace(make, panel, "ColourSymbolsOn", -520, true);
    Button* symbolsOff = SwitchFace(make, panel, "ColourSymbolsOff", -520, false);
    symbolsOn->onClick.AddListener([setting] {
        if (setting) setting->OnClickColourSymbols(0);
    });
    symbolsOff->onClick.AddListener([setting] {
        if (setting) setting->OnClickColourSymbols(1);
    });
    setting->switchOnColourSymbols = symbolsOn->gameObject();
    setting->switchOffColourSymbols = symbolsOff->gameObject();

    // Covers x = -420 to -20, which leaves the right half of this row empty.
    out.close = make.ImageButton("ButtonClose", panel, {-220, kCloseY}, {400, 130}, "button-play", closeText, 48);
    out.close->onClick.AddListener([closer] {
        if (closer) closer->ClosePanel();
    });
    panel->SetActive(false);
    out.panel = panel;
    return out;
}

// Does nothing for a null panel. The object is activated before its fade is played, and the click
// sounds only if a sound manager exists.
void SettingPanelLayout::Show(GameObject* panel) {
    if (!panel) return;
    panel->SetActive(true);
    if (Animator* anim = panel->GetComponent<Animator>()) anim->Play("Fade-in");
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}

}  // namespace vex
