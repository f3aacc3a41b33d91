/*
 * Passes each graphics option straight to the page and keeps a copy of those the game reads back,
 * so most getters answer without a call out of the module.
 */
#include "hosts/web/WebRendererSettings.h"

#include "hosts/web/WebImports.h"

namespace vex {

void WebRendererSettings::SetQualityLevel(int level) {
    quality_ = level;
    vex_host_renderer_quality(level);
}

void WebRendererSettings::SetEffectEnabled(std::string_view effect, bool enabled) {
    effects_[std::string(effect)] = enabled;
    vex_host_renderer_effect(effect.data(), effect.size(), enabled ? 1 : 0);
}

// An effect that was never set reads as off; the map's std::less<> lets find take the view without
// building a string.
bool WebRendererSettings::IsEffectEnabled(std::string_view effect) const {
    auto it = effects_.find(effect);
    return it != effects_.end() && it->second;
}

void WebRendererSettings::SetRenderScale(float scale) {
    renderScale_ = scale;
    vex_host_renderer_render_scale(scale);
}

// Nothing is kept here, as the class has no getter for the preset or the sharpness.
void WebRendererSettings::SetUpscalerPreset(UpscalerPreset preset) {
    vex_host_renderer_upscaler_preset(static_cast<int32_t>(preset));
}

void WebRendererSettings::SetSharpness(float sharpness) { vex_host_renderer_sharpness(sharpness); }

void WebRendererSettings::SetUpscaleFactor(float factor) {
    factor_ = factor;
    vex_host_renderer_upscale_factor(factor);
}

// Asked of the page on each call, since no setter here decides it.
bool WebRendererSettings::plainUpscale() const { return vex_host_renderer_plain() != 0; }

void WebRendererSettings::SetColourSymbols(bool on) {
    colourSymbols_ = on;
    vex_host_renderer_colour_symbols(on ? 1 : 0);
}

}  // namespace vex
