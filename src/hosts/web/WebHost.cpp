#include "hosts/web/WebHost.h"

#include <chrono>
#include <string>

#include "online/NetworkService.h"
#include "platform/Log.h"
#include "scenes/GameBoot.h"

namespace vex {

WebHost::WebHost(uint32_t seed, int width, int height, float devicePixelRatio) {
    engine_.MakeCurrent();
    engine_.SetLogSink(&log_);
    engine_.SetPreferences(&prefs_);
    engine_.SetAudio(&audio_);
    engine_.SetUrlOpener(&urls_);
    engine_.SetClipboard(&clipboard_);
    engine_.SetRenderer(&renderer_);
    engine_.SetAds(&ads_);
    engine_.random().Seed(seed);
    engine_.Resize(width, height, devicePixelRatio);
    network_.SetLog([](std::string_view line) { Log("network: " + std::string(line)); });
    // Each online scene opens its own connection: a socket of the page to the room server.
    NetworkService::Install(engine_, [] { return std::make_unique<WebTransport>(); });
}

void WebHost::Boot(int seats, GameBoot::Mode mode) { GameBoot::Start(engine_, seats, mode); }

void WebHost::Frame(double realSeconds) {
    engine_.MakeCurrent();
    // What the page handed over before this frame reaches the game among the frame's posted host
    // callbacks. Network timeouts and the ping run on real time, whatever speed the page asks for.
    engine_.Post([this] {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        network_.Service(now);
    });
    engine_.Frame(realSeconds);
}

uint32_t WebHost::BuildDrawList() {
    const auto& list = engine_.drawList();
    items_ = list.data();
    return static_cast<uint32_t>(list.size());
}

}  // namespace vex
