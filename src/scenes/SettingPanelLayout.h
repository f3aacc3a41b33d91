#pragma once

namespace vex {

class Button;
class Engine;
class GameObject;
class Setting;

// The settings panel, as every scene that offers it lays it out: the sound switch, the volume
// and music sliders, the track picker, the three quality buttons, the render-scale slider, the
// colour-symbol switch and a close control. The panel starts hidden; showing it plays its
// "Fade-in" (on real time, so it also runs in a paused match) and the close control fades it
// out and restores the time scale.
//
// Its `Setting` (isForSettingPanel) lies on "PanelSettingController", a sibling of the panel
// that is never hidden: the upscaler routine that a quality button starts must outlive the
// panel's closing.
//
// Object paths under the parent: "PanelSetting" with "Window", "Title", "SoundOn", "SoundOff",
// "VolumeSlider", "MusicSlider", "PickMusic" (child 0 "Track" whose child 2 "Value" holds the
// label "Text"; child 1 "ButtonNext", child 2 "ButtonPrevious"), "Quality/ButtonLow",
// "Quality/ButtonMedium", "Quality/ButtonHigh" (each with its check mark "Check" as child 0),
// "RenderScaleSlider", "ColourSymbolsOn", "ColourSymbolsOff" and "ButtonClose".
class SettingPanelLayout {
public:
    struct Objects {
        GameObject* panel = nullptr;
        Setting* setting = nullptr;
        Button* close = nullptr;
    };

    // closeText: the close control's label ("RESUME" in a match, "CLOSE" in the menu).
    static Objects Build(Engine& engine, GameObject* parent, const char* closeText);
    // Shows the panel with its fade-in and the click (for a scene's own settings control; a
    // match goes through GameManager::ShowPanelSetting, which also pauses).
    static void Show(GameObject* panel);

    // Where the panel leaves room for a second control beside its close control (the match's
    // exit), in the panel's own coordinates.
    static constexpr float kCloseY = -680;
};

}  // namespace vex
