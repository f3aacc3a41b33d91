#include "hosts/web/WebHost.h"

#include <string>

#include "scenes/GameBoot.h"

namespace vex {

WebHost::WebHost(uint32_t seed, int width, int height, float devicePixelRatio) {
    engine_.MakeCurrent();
    engine_.SetLogSink(&log_);
    engine_.SetPreferences(&prefs_);
    engine_.SetAudio(&audio_);
    engine_.SetUrlOpener(&urls_);
    engine_.SetRenderer(&renderer_);
    engine_.SetAds(&ads_);
    engine_.random().Seed(seed);
    engine_.Resize(width, height, devicePixelRatio);
}

void WebHost::Boot(int seats) { GameBoot::Start(engine_, seats); }

void WebHost::Frame(double realSeconds) {
    engine_.MakeCurrent();
    engine_.Frame(realSeconds);
}

uint32_t WebHost::BuildDrawList() {
    const auto& list = engine_.drawList();
    items_ = list.data();
    return static_cast<uint32_t>(list.size());
}

}  // namespace vex
