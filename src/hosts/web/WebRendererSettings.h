#pragma once
#include <map>
#include <string>

#include "platform/RendererSettings.h"

namespace vex {

// Graphics options through the page: each change goes to the page's renderer at once (the
// surface the table is painted into, its upscale to the screen and the post-processing passes).
class WebRendererSettings : public RendererSettings {
public:
    void SetQualityLevel(int level) override;
    int qualityLevel() const override { return quality_; }
    void SetEffectEnabled(std::string_view effect, bool enabled) override;
    bool IsEffectEnabled(std::string_view effect) const override;
    void SetRenderScale(float scale) override;
    float renderScale() const override { return renderScale_; }
    void SetUpscalerPreset(UpscalerPreset preset) override;
    void SetSharpness(float sharpness) override;
    void SetUpscaleFactor(float factor) override;
    float upscaleFactor() const override { return factor_; }
    void SetColourSymbols(bool on) override;
    bool colourSymbols() const override { return colourSymbols_; }
    bool plainUpscale() const override;

private:
    int quality_ = 0;
    float renderScale_ = 1.0f;
    float factor_ = 1.0f;
    bool colourSymbols_ = false;
    std::map<std::string, bool, std::less<>> effects_;
};

}  // namespace vex
