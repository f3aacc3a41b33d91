/*
 * Keeps each graphics option in memory and hands it back unchanged, so a caller reads exactly what
 * was last set. No value is clamped, and no setter touches another option: changing the quality
 * level leaves the effect switches as they were.
 */
#pragma once
#include <map>
#include <string>

#include "platform/RendererSettings.h"

namespace vex {

// Renderer settings that only remember what was set (headless; the engine's default).
class RecordingRenderer : public RendererSettings {
public:
    void SetQualityLevel(int level) override { quality_ = level; }
    int qualityLevel() const override { return quality_; }
    void SetEffectEnabled(std::string_view effect, bool enabled) override { effects_[std::string(effect)] = enabled; }
    // An effect that was never set reads as disabled, like one switched off; effects() tells the
    // two apart, since only names that were set have an entry.
    bool IsEffectEnabled(std::string_view effect) const override {
        auto it = effects_.find(effect);
        return it != effects_.end() && it->second;
    }
    void SetRenderScale(float scale) override { renderScale_ = scale; }
    float renderScale() const override { return renderScale_; }
    void SetUpscalerPreset(UpscalerPreset preset) override { preset_ = preset; }
    void SetSharpness(float sharpness) override { sharpness_ = sharpness; }
    void SetUpscaleFactor(float factor) override { factor_ = factor; }
    float upscaleFactor() const override { return factor_; }
    void SetColourSymbols(bool on) override { colourSymbols_ = on; }
    bool colourSymbols() const override { return colourSymbols_; }
    bool plainUpscale() const override { return plain; }
    bool plain = false;  // as a host without the colour effects reports it

    // RendererSettings has no getters for these, so reading them takes the concrete type.
    UpscalerPreset preset() const { return preset_; }
    float sharpness() const { return sharpness_; }
    const std::map<std::string, bool, std::less<>>& effects() const { return effects_; }

private:
    int quality_ = 0;
    float renderScale_ = 1.0f;
    float sharpness_ = 0.0f;
    float factor_ = 1.0f;
    UpscalerPreset preset_ = UpscalerPreset::Custom;
    bool colourSymbols_ = false;
    // std::less<> lets find() compare a string_view directly, without building a std::string per
    // lookup.
    std::map<std::string, bool, std::less<>> effects_;
};

}  // namespace vex
