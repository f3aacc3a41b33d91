#include "settings/Setting.h"

#include <string>

#include "audio/SoundManager.h"
#include "keys/StoredKeys.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Mathf.h"
#include "platform/Preferences.h"
#include "platform/RendererSettings.h"
#include "platform/Time.h"

namespace vex {

namespace {

using K = StoredKeys;

// Reads the preference on each call instead of caching it, so a caller that changes the switch
// must store it before anything goes through Audible.
bool SoundOn() { return K::IsSet(Preferences::GetString(K::Sound)); }

// What a stored volume gives while the sound switch is as stored.
float Audible(float value) { return SoundOn() ? Mathf::Clamp01(value) : 0.0f; }

// Without a SoundManager instance the request is dropped; the stored music volume is unaffected
// and can be applied later.
void SetMusicVolume(float value) {
    if (SoundManager::Instance) SoundManager::Instance->SetVolumnBackgroundMusic(value);
}

void Click() {
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}

RendererSettings& Renderer() { return Engine::Current()->renderer(); }

// Sets a slider and says whether that raised its value-changed event (it does not when the
// slider already stood there).
bool SetNotifying(Slider& slider, float value) {
    // The position is read back after the set instead of being compared with the argument, so a
    // slider that limits its own range is still judged by whether it really moved.
    const float before = slider.value();
    slider.SetValue(value);
    return slider.value() != before;
}

}  // namespace

// Linear from 3.0 at scale 0 to 1.2 at scale 1; a scale of 0.5 gives 3 - 0.9 = 2.1.
// RenderScaleForFactor inverts this line, so the constants 1.2 and 1.8 there must change together
// with these.
float Setting::UpscaleFactorFor(float renderScale) { return 3.0f - 1.8f * Mathf::Clamp01(renderScale); }

float Setting::UpscaleFactorForQuality(int quality) {
    switch (quality) {
        case 0: return 1.9f;
        case 1: return 1.7f;
        case 2: return 1.5f;
        default: return -1.0f;
    }
}

float Setting::RenderScaleForFactor(float factor) {
    // Quality 0 has factor 1.9: t = 0.7 / 1.8 = 0.389, so the scale is about 0.611, and
    // UpscaleFactorFor turns that back into 1.9. Factors 1.7 and 1.5 give about 0.722 and 0.833.
    const float t = (factor - 1.2f) / 1.8f;
    // Factors below 1.2 end here, including the -1 of an unknown quality, and give full scale.
    if (t < 0) return 1.0f;
    return Mathf::Min(1.0f, 1.0f - t);
}

void Setting::Start() {
    // First-run defaults, each under its own guard.
    K::RunFirstRun(K::FirstQuality);
    K::RunFirstRun(K::FirstRenderScale);
    K::RunFirstRun(K::FirstSound);
    const bool soundOn = SoundOn();
    if (switchOnSound && switchOffSound) {
        switchOnSound->SetActive(soundOn);
        switchOffSound->SetActive(!soundOn);
    }
    ShowQualityCheck(Preferences::GetInt(K::Quality));
    if (qualityNote) qualityNote->SetActive(Renderer().plainUpscale());
    K::RunFirstRun(K::FirstSoundSlider);
    K::RunFirstRun(K::FirstMusicSlider);
    // The stored volume holds in every scene, with or without sliders on it (the menu's own
    // controller has none, and its clicks and music would play at full volume).
    Audio::SetMasterVolume(Audible(Preferences::GetFloat(K::SoundSlider)));

    // The first event of each slider re-applies the stored value. A slider already standing at
    // the stored value raises none, and its latch would swallow the player's first move instead.
    if (volumeSlider) {
        if (!SetNotifying(*volumeSlider, Preferences::GetFloat(K::SoundSlider))) isReady1 = false;
    }
    if (musicSlider) {
        if (!SetNotifying(*musicSlider, Preferences::GetFloat(K::MusicSlider))) isReady2 = false;
        ShowTrackLabel();
        if (pickMusic && pickMusic->childCount() > 2) {
            Ref<Setting> self = this;
            if (Button* next = pickMusic->GetChild(1)->GetComponent<Button>()) {
                next->onClick.RemoveAllListeners();
                next->onClick.AddListener([self] {
                    if (self) self->ButtonNextBackgroundMusic();
                });
            }
            if (Button* previous = pickMusic->GetChild(2)->GetComponent<Button>()) {
                previous->onClick.RemoveAllListeners();
                previous->onClick.AddListener([self] {
                    if (self) self->ButtonPreviousBackgroundMusic();
                });
            }
        }
    }
    SetMusicVolume(Audible(Preferences::GetFloat(K::MusicSlider)));

    // The stored graphics apply as the scene starts. Going through the upscaler routine here
    // would put the quality's own render scale over the one the player chose, at every load.
    ApplyQualityLevel(Preferences::GetInt(K::Quality));
    ApplyRenderScale(Preferences::GetFloat(K::RenderScale));
    if (renderScaleSlider && !SetNotifying(*renderScaleSlider, Preferences::GetFloat(K::RenderScale))) isReady3 = false;
    ApplyColourSymbols();
    const bool symbols = K::IsSet(Preferences::GetString(K::ColourSymbols));
    if (switchOnColourSymbols && switchOffColourSymbols) {
        switchOnColourSymbols->SetActive(symbols);
        switchOffColourSymbols->SetActive(!symbols);
    }
}

void Setting::OnClickSound(int type) {
    const bool on = type != 0;
    // Stored before the volumes change, since later slider events consult this switch through
    // Audible.
    Preferences::SetString(K::Sound, on ? std::string(K::kOK) : std::string());
    if (switchOffSound) switchOffSound->SetActive(!on);
    if (switchOnSound) switchOnSound->SetActive(on);
    if (on) {
        // The slider's live position wins over the stored value when there is a slider. Audible is
        // not needed here, as the switch is known to be on.
        Audio::SetMasterVolume(
            Mathf::Clamp01(volumeSlider ? volumeSlider->value() : Preferences::GetFloat(K::SoundSlider)));
        // A scene that started with the sound off set the music to 0; the master volume alone
        // would bring back the clicks but not the music.
        SetMusicVolume(Mathf::Clamp01(Preferences::GetFloat(K::MusicSlider)));
    } else {
        Audio::SetMasterVolume(0);
    }
    // Comes after the volume change, so switching on is confirmed by an audible click and
    // switching off stays silent.
    Click();
}

// Only stores and marks the choice. The level and effects follow when HandleQuality or the next
// Start reads the preference.
void Setting::OnClickQuality(int type) {
    Preferences::SetInt(K::Quality, type);
    ShowQualityCheck(type);
    Click();
}

void Setting::OnClickColourSymbols(int type) {
    const bool on = type != 0;
    Preferences::SetString(K::ColourSymbols, on ? std::string(K::kOK) : std::string());
    if (switchOffColourSymbols) switchOffColourSymbols->SetActive(!on);
    if (switchOnColourSymbols) switchOnColourSymbols->SetActive(on);
    ApplyColourSymbols();
    Click();
}

// The level and effects change at once, but the upscaler part waits in the routine and then
// replaces the stored render scale with the quality's own. With isLoad set, the stored scale is
// applied to bridge that wait.
void Setting::HandleQuality(bool isLoad) {
    const int quality = Preferences::GetInt(K::Quality);
    SetUpscaler(quality);
    ApplyQualityLevel(quality);
    if (!isLoad) {
        SetUpscaler(quality);
        return;
    }
    // Replaced by the routine's own values once its wait is over.
    ApplyRenderScale(Preferences::GetFloat(K::RenderScale));
    if (renderScaleSlider) renderScaleSlider->SetValue(Preferences::GetFloat(K::RenderScale));
}

void Setting::SetUpscaler(int type) {
    // Stopping the pending routine makes the last request win: picking quality 0 and then 2 within
    // the half second applies only 2, instead of both writing the render scale in turn.
    StopRoutine(&c1);
    c1 = StartRoutine(HandleUpscaler(type));
}

Routine Setting::HandleUpscaler(int type) {
    co_await WaitSeconds(kUpscalerDelay);
    // A paused match keeps the picture as it is until play goes on.
    while (Time::timeScale() != 1.0f) co_await NextFrame();
    RendererSettings& r = Renderer();
    r.SetUpscalerPreset(RendererSettings::UpscalerPreset::Custom);
    r.SetSharpness(kSharpness);
    const float factor = UpscaleFactorForQuality(type);
    r.SetUpscaleFactor(factor);
    const float scale = RenderScaleForFactor(factor);
    // Stored before the slider moves, because a slider event whose latch is still set re-applies
    // the stored scale and must find the new one.
    Preferences::SetFloat(K::RenderScale, scale);
    r.SetRenderScale(scale);
    if (renderScaleSlider) renderScaleSlider->SetValue(Preferences::GetFloat(K::RenderScale));
}

void Setting::OnValueChangedVolume() {
    if (!isForSettingPanel || !volumeSlider) return;
    // First event: nothing is stored, and the slider returns to the saved position. If that set
    // raises a nested event, the slider already stands at the saved value by then, so the nesting
    // ends there.
    if (isReady1) {
        volumeSlider->SetValue(Preferences::GetFloat(K::SoundSlider));
        isReady1 = false;
        return;
    }
    const float value = volumeSlider->value();
    // Stored even while the sound is off, when Audible yields 0, so the chosen level is there once
    // the sound is switched on again.
    Preferences::SetFloat(K::SoundSlider, value);
    Log(std::to_string(value));
    Audio::SetMasterVolume(Audible(value));
}

void Setting::OnValueChangedMusic() {
    if (!isForSettingPanel || !musicSlider) return;
    if (isReady2) {
        musicSlider->SetValue(Preferences::GetFloat(K::MusicSlider));
        isReady2 = false;
        return;
    }
    const float value = musicSlider->value();
    Preferences::SetFloat(K::MusicSlider, value);
    // Goes to the music's own volume, separate from the master volume that OnValueChangedVolume
    // sets.
    SetMusicVolume(Audible(value));
}

void Setting::OnValueChangedRenderScale() {
    if (!isForSettingPanel || !renderScaleSlider) return;
    // Unlike the two volume handlers, the first event here applies the stored value to the
    // renderer and does not touch the slider.
    if (isReady3) {
        ApplyRenderScale(Preferences::GetFloat(K::RenderScale));
        isReady3 = false;
        return;
    }
    const float value = renderScaleSlider->value();
    Preferences::SetFloat(K::RenderScale, value);
    ApplyRenderScale(value);
}

void Setting::ButtonNextBackgroundMusic() {
    if (SoundManager::Instance) SoundManager::Instance->ButtonNextBackgroundMusic();
    // Refreshed after the manager has been asked to change track, since the label is built from
    // the stored track index.
    ShowTrackLabel();
    Click();
}

void Setting::ButtonPreviousBackgroundMusic() {
    if (SoundManager::Instance) SoundManager::Instance->ButtonPreviousBackgroundMusic();
    ShowTrackLabel();
    Click();
}

void Setting::ApplyQualityLevel(int quality) {
    struct Level {
        bool whiteBalance, splitToning, bloom;
    };
    // Indexed by quality: 0 has none of the three effects, 1 adds white balance and split toning,
    // 2 adds bloom.
    static constexpr Level kLevels[3] = {{false, false, false}, {true, true, false}, {true, true, true}};
    // Keeps the table index in bounds and leaves the renderer untouched for an unknown level.
    if (quality < 0 || quality > 2) return;
    const Level& l = kLevels[quality];
    RendererSettings& r = Renderer();
    r.SetQualityLevel(quality);
    r.SetEffectEnabled("Tonemapping", true);
    r.SetEffectEnabled("ShadowsMidtonesHighlights", true);
    // Each effect is set explicitly to on or off, so going from level 2 down to 0 also turns bloom
    // off.
    r.SetEffectEnabled("WhiteBalance", l.whiteBalance);
    r.SetEffectEnabled("SplitToning", l.splitToning);
    r.SetEffectEnabled("Bloom", l.bloom);
    r.SetEffectEnabled("Vignette", true);
    r.SetEffectEnabled("DepthOfField", false);
}

void Setting::ApplyRenderScale(float renderScale) {
    RendererSettings& r = Renderer();
    r.SetUpscalerPreset(RendererSettings::UpscalerPreset::Custom);
    r.SetSharpness(kSharpness);
    // Clamped here as UpscaleFactorFor clamps internally, so the two settings stay paired: a scale
    // of 1.4 is applied as 1 with factor 1.2.
    r.SetRenderScale(Mathf::Clamp01(renderScale));
    r.SetUpscaleFactor(UpscaleFactorFor(renderScale));
}

void Setting::ApplyColourSymbols() { Renderer().SetColourSymbols(K::IsSet(Preferences::GetString(K::ColourSymbols))); }

void Setting::ShowQualityCheck(int quality) {
    for (size_t i = 0; i < listButtonQuality.size() && i < 3; ++i) {
        const Ref<Button>& b = listButtonQuality[i];
        if (!b) continue;
        const bool chosen = static_cast<int>(i) == quality;
        if (b->gameObject()->childCount() > 0) b->gameObject()->GetChild(0)->SetActive(chosen);
        // The small check alone left the three buttons alike on a phone.
        if (Image* face = b->gameObject()->GetComponent<Image>()) face->sprite = chosen ? kChosenFace : kOtherFace;
    }
}

Text* Setting::TrackLabel() const {
    // Each child count is checked before its index is used, so a differently built panel yields
    // null and ShowTrackLabel does nothing.
    if (!pickMusic || pickMusic->childCount() < 1) return nullptr;
    GameObject* holder = pickMusic->GetChild(0);
    if (holder->childCount() < 3) return nullptr;
    GameObject* inner = holder->GetChild(2);
    if (inner->childCount() < 1) return nullptr;
    return inner->GetChild(0)->GetComponent<Text>();
}

void Setting::ShowTrackLabel() {
    // The stored index counts from 0 and the label from 1, so index 0 reads "#1".
    if (Text* label = TrackLabel()) label->text = "#" + std::to_string(Preferences::GetInt(K::IDBackgroundMusic) + 1);
}

}  // namespace vex
