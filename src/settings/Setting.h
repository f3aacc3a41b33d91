#pragma once

#include <vector>

#include "platform/Button.h"
#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Slider.h"
#include "platform/Text.h"

namespace vex {

// The settings controller: writes the first-run defaults of the audio and graphics settings,
// shows the stored values on the settings panel, stores what the player changes and applies it
// (master and music volume, track, graphics quality with its effects, render scale and the
// upscaler, colour symbols). Every scene holds one; the one wired to the panel's controls has
// isForSettingPanel set, and only that one reacts to the sliders.
class Setting : public ComponentOf<Setting> {
public:
    bool isForSettingPanel = false;
    Ref<GameObject> switchOffSound, switchOnSound;
    Ref<Slider> volumeSlider, musicSlider, renderScaleSlider;
    // Child 0 holds the label (its child 2, then that child's child 0), child 1 the next button,
    // child 2 the previous button.
    Ref<GameObject> pickMusic;
    // In quality order; each button's child 0 is its check mark.
    std::vector<Ref<Button>> listButtonQuality;
    // Shown where the host draws no colour effects, so that the quality levels look alike.
    Ref<GameObject> qualityNote;
    // The two faces of the colour-symbol switch; exactly one is shown.
    Ref<GameObject> switchOffColourSymbols, switchOnColourSymbols;
    bool isReady1 = true, isReady2 = true, isReady3 = true;
    RoutineHandle c1;

    void Start() override;

    void OnClickSound(int type);
    void OnClickQuality(int type);
    void OnClickColourSymbols(int type);
    void HandleQuality(bool isLoad);
    void SetUpscaler(int type);
    Routine HandleUpscaler(int type);
    void OnValueChangedVolume();
    void OnValueChangedMusic();
    void OnValueChangedRenderScale();
    void ButtonNextBackgroundMusic();
    void ButtonPreviousBackgroundMusic();

    // Display size over rendered size for a render scale: 3 - 1.8 x scale, the scale clamped to 0-1.
    static float UpscaleFactorFor(float renderScale);
    // The factor of a quality level (1.9, 1.7, 1.5), or -1 for any other value.
    static float UpscaleFactorForQuality(int quality);
    // The render scale a factor stands for, at most 1.
    static float RenderScaleForFactor(float factor);

    static constexpr float kSharpness = 1.0f;
    static constexpr float kUpscalerDelay = 0.5f;
    // the chosen quality's button, green as a switch that is on, and the two others
    static constexpr const char* kChosenFace = "button-play";
    static constexpr const char* kOtherFace = "button";

private:
    // The engine level and the effect switches of a quality level; other values change nothing.
    static void ApplyQualityLevel(int quality);
    // The upscaler at the factor of this render scale.
    static void ApplyRenderScale(float renderScale);
    static void ApplyColourSymbols();
    void ShowQualityCheck(int quality);
    void ShowTrackLabel();
    Text* TrackLabel() const;
};

}  // namespace vex
