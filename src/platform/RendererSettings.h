#pragma once
#include <string_view>

namespace vex {

// Graphics options the host applies: quality level, post-processing effect switches, render
// scale and the upscaler (preset, edge sharpness, upscaling factor).
class RendererSettings {
public:
    enum class UpscalerPreset { Custom = 0, Quality = 1, Balanced = 2, Performance = 3, UltraPerformance = 4 };

    virtual ~RendererSettings() = default;
    virtual void SetQualityLevel(int level) = 0;
    virtual int qualityLevel() const = 0;
    // Effect names used by the game: "Tonemapping", "ShadowsMidtonesHighlights",
    // "WhiteBalance", "SplitToning", "Bloom", "Vignette", "DepthOfField".
    virtual void SetEffectEnabled(std::string_view effect, bool enabled) = 0;
    virtual bool IsEffectEnabled(std::string_view effect) const = 0;
    virtual void SetRenderScale(float scale) = 0;
    virtual float renderScale() const = 0;
    virtual void SetUpscalerPreset(UpscalerPreset preset) = 0;
    virtual void SetSharpness(float sharpness) = 0;
    // Display size over rendered size (1 = none).
    virtual void SetUpscaleFactor(float factor) = 0;
    virtual float upscaleFactor() const = 0;
    // Each of the four card colours also carries a shape of its own (for players who cannot
    // tell the colours apart): on card faces and the colour-choice buttons.
    virtual void SetColourSymbols(bool on) = 0;
    virtual bool colourSymbols() const = 0;
    // The host shows the picture through a plain upscale, without the colour effects (where the
    // GPU is emulated in software): the quality levels then change only the resolution.
    virtual bool plainUpscale() const { return false; }
};

}  // namespace vex
