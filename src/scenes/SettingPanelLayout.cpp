/*
 * Lays out the settings panel in code and wires its controls to a Setting component that lives on
 * a separate object beside the panel. Each control is made, given a listener that forwards the
 * press or change to Setting, and then stored in a Setting field so that the component can reach
 * it. Some children are found by index, so the order in which they are made is part of the
 * contract. The panel is hidden as the last step of the build, and showing it later activates it
 * and starts its fade.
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

// Rows are laid out around the panel's centre line, so this is 410 units left of the middle.
constexpr float kLabelX = -410;  // left edge of the row titles
constexpr float kRowFont = SceneBuilder::kLeastText;
// Every control is a finger wide and high: 44 CSS pixels on a 360 x 640 phone.
constexpr float kTap = 140;

void RowTitle(const SceneBuilder& make, GameObject* panel, const char* name, float y, const char* text,
              float width = 560) {
    // The position is the label's centre, so half the width is added to keep the left edge fixed:
    // width 560 gives x = -130, width 260 gives x = -280, and both start at -410.
    Text* t = make.Label(name, panel, {kLabelX + width / 2, y}, {width, 70}, text, kRowFont);
    t->alignment = TextAlignment::MiddleLeft;
    t->bold = true;
}

// A track with a fill; the whole bar takes presses and drags.
Slider* MakeSlider(const SceneBuilder& make, GameObject* panel, const char* name, float y) {
    // The bar catches presses and the fill does not, so a press on the filled part still reaches
    // the object that carries the Slider.
    GameObject* bar = make.ImageRect(name, panel, {0, y}, {800, 72}, "slider-track", true);
    GameObject* fill = make.ImageRect("Fill", bar, {0, 0}, {800, 72}, "slider-fill");
    auto* slider = bar->AddComponent<Slider>();
    slider->fill = fill->GetComponent<Image>();
    return slider;
}

// One face of an on/off switch: the face that shows is the state, and a press gives the other.
Button* SwitchFace(const SceneBuilder& make, GameObject* panel, const char* name, float y, bool on) {
    // Both faces of a switch share this position and neither is hidden here; the pair goes to
    // Setting, which needs both to show one of them.
    return make.ImageButton(name, panel, {300, y}, {240, kTap}, on ? "switch-on" : "switch-off", on ? "ON" : "OFF",
                            SceneBuilder::kLeastText);
}

}  // namespace

SettingPanelLayout::Objects SettingPanelLayout::Build(Engine& e, GameObject* parent, const char* closeText) {
    const SceneBuilder make(e);
    Objects out;
    GameObject* holder = e.CreateObject("PanelSettingController", parent);
    // The listeners below copy this Ref and test it before each use, so a press does nothing once
    // it is empty.
    Ref<Setting> setting = holder->AddComponent<Setting>();
    setting->isForSettingPanel = true;
    out.setting = setting.get();

    GameObject* panel = make.Rect("PanelSetting", parent, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    auto* dim = panel->AddComponent<Image>();
    dim->color = Color{0, 0, 0, 0.6f};
    panel->AddComponent<CanvasGroup>();
    auto* anim = panel->AddComponent<Animator>();
    AnimationState in = AnimationState::Fade("Fade-in", 0, 1, 0.3f);
    in.unscaledTime = true;
    anim->AddState(in);
    // The length comes from UIPanel::kCloseSeconds, so changing that constant changes this fade
    // too.
    anim->AddState(AnimationState::Fade("Fade-out", 1, 0, UIPanel::kCloseSeconds));
    Ref<UIPanel> closer = panel->AddComponent<UIPanel>();
    make.ImageRect("Window", panel, {0, 0}, {960, 1600}, "panel-window", true);
    make.Label("Title", panel, {0, 690}, {800, 110}, "SETTINGS", 72)->bold = true;

    RowTitle(make, panel, "SoundTitle", 545, "SOUND");
    Button* on = SwitchFace(make, panel, "SoundOn", 545, true);
    Button* off = SwitchFace(make, panel, "SoundOff", 545, false);
    // The ON face sends 0 and the OFF face sends 1. The colour-symbol switch further down uses the
    // same numbers, so keep them alike.
    on->onClick.AddListener([setting] {
        if (setting) setting->OnClickSound(0);
    });
    off->onClick.AddListener([setting] {
        if (setting) setting->OnClickSound(1);
    });
    setting->switchOnSound = on->gameObject();
    setting->switchOffSound = off->gameObject();

    RowTitle(make, panel, "VolumeTitle", 425, "VOLUME");
    Slider* volume = MakeSlider(make, panel, "VolumeSlider", 350);
    // The new value is not passed on; Setting is given the slider itself through volumeSlider. The
    // music and render-scale sliders work the same way.
    volume->onValueChanged.AddListener([setting](float) {
        if (setting) setting->OnValueChangedVolume();
    });
    setting->volumeSlider = volume;

    RowTitle(make, panel, "MusicTitle", 255, "MUSIC");
    Slider* music = MakeSlider(make, panel, "MusicSlider", 180);
    music->onValueChanged.AddListener([setting](float) {
        if (setting) setting->OnValueChangedMusic();
    });
    setting->musicSlider = music;

    // The picker's children are found by index: the label holder, then next, then previous.
    GameObject* pick = make.Rect("PickMusic", panel, {0, 45}, {800, kTap});
    GameObject* track = make.Rect("Track", pick, {0, 0}, {420, kTap});
    // An empty placeholder that keeps index 0 in Track. Without it Title and Value would each move
    // up one place, and Value has to be child 2.
    make.Rect("Icon", track, {0, 0}, {1, 1});
    // The centre at -190 with a width of 440 puts the left edge at -410, in line with the row
    // titles.
    Text* trackTitle = make.Label("Title", track, {kLabelX + 220, 0}, {440, 70}, "TRACK", kRowFont);
    trackTitle->alignment = TextAlignment::MiddleLeft;
    trackTitle->bold = true;
    // The number between the two arrows, clear of both.
    GameObject* value = make.Rect("Value", track, {270, 0}, {100, 100});
    make.Label("Text", value, {0, 0}, {100, 100}, "#1", 52)->bold = true;
    // Next is made before previous although it lies to the right, because the index order counts.
    // Previous spans 75 to 215 and next 325 to 465, which leaves room for the number's box at 220
    // to 320.
    make.ImageButton("ButtonNext", pick, {395, 0}, {kTap, kTap}, "arrow-right");
    make.ImageButton("ButtonPrevious", pick, {145, 0}, {kTap, kTap}, "arrow-left");
    setting->pickMusic = pick;

    // Where the page draws no colour effects, the note beside the title says so.
    RowTitle(make, panel, "QualityTitle", -90, "QUALITY", 260);
    // The narrower title ends at -150 and this note starts at -140. With the default title width
    // of 560 the two would overlap.
    Text* note = make.Label("QualityNote", panel, {150, -90}, {580, 70}, "NO COLOUR EFFECTS", SceneBuilder::kLeastText);
    note->alignment = TextAlignment::MiddleRight;
    note->color = Color{1, 0.85f, 0.45f, 1};
    note->gameObject()->SetActive(false);
    setting->qualityNote = note->gameObject();
    GameObject* quality = make.Rect("Quality", panel, {0, -200}, {840, kTap});
    const char* names[3] = {"ButtonLow", "ButtonMedium", "ButtonHigh"};
    const char* texts[3] = {"LOW", "MEDIUM", "HIGH"};
    for (int i = 0; i < 3; ++i) {
        // Uses the overload without text: the other one makes its own label child, which would
        // take index 0 before the check mark. The buttons sit at x = -290, 0 and 290, with gaps of
        // 10.
        Button* b = make.ImageButton(names[i], quality, {-290.0f + 290.0f * i, 0}, {280, kTap}, "button");
        // The check mark must be the button's first child.
        // (in its top left corner, above the label's line: "MEDIUM" takes the button's width)
        make.ImageRect("Check", b->gameObject(), {-108, 40}, {36, 36}, "check-mark")->SetActive(false);
        make.Label("Text", b->gameObject(), {0, -8}, {260, kTap - 20}, texts[i], SceneBuilder::kLeastText)->bold = true;
        // The index is captured by value, so each button keeps its own level: 0 low, 1 medium, 2
        // high. The choice is passed to Setting first and handled second.
        b->onClick.AddListener([setting, i] {
            if (!setting) return;
            setting->OnClickQuality(i);
            setting->HandleQuality(false);
        });
        // Filled in loop order, so a position in this list equals the level its button sends.
        setting->listButtonQuality.emplace_back(b);
    }

    RowTitle(make, panel, "RenderScaleTitle", -330, "RENDER SCALE");
    Slider* scale = MakeSlider(make, panel, "RenderScaleSlider", -405);
    scale->onValueChanged.AddListener([setting](float) {
        if (setting) setting->OnValueChangedRenderScale();
    });
    setting->renderScaleSlider = scale;

    RowTitle(make, panel, "ColourSymbolsTitle", -535, "COLOUR SYMBOLS");
    Button* symbolsOn = SwitchFace(make, panel, "ColourSymbolsOn", -535, true);
    Button* symbolsOff = SwitchFace(make, panel, "ColourSymbolsOff", -535, false);
    symbolsOn->onClick.AddListener([setting] {
        if (setting) setting->OnClickColourSymbols(0);
    });
    symbolsOff->onClick.AddListener([setting] {
        if (setting) setting->OnClickColourSymbols(1);
    });
    setting->switchOnColourSymbols = symbolsOn->gameObject();
    setting->switchOffColourSymbols = symbolsOff->gameObject();

    // Spans -420 to -20, which keeps the right half of the row free for a second control.
    out.close = make.ImageButton("ButtonClose", panel, {-220, kCloseY}, {400, kTap}, "button-play", closeText, 48);
    out.close->onClick.AddListener([closer] {
        if (closer) closer->ClosePanel();
    });
    // Hides the panel but not the holder, which is its sibling and stays active.
    panel->SetActive(false);
    out.panel = panel;
    return out;
}

// Does nothing for a null panel. The animator sits on the panel itself, so the panel is activated
// before the fade is played. The click is skipped when there is no sound manager.
void SettingPanelLayout::Show(GameObject* panel) {
    if (!panel) return;
    panel->SetActive(true);
    if (Animator* anim = panel->GetComponent<Animator>()) anim->Play("Fade-in");
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}

}  // namespace vex
