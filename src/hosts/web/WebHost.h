#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hosts/web/WebAdsSdk.h"
#include "hosts/web/WebAudioBackend.h"
#include "hosts/web/WebLogSink.h"
#include "hosts/web/WebPreferenceStore.h"
#include "hosts/web/WebUrlOpener.h"
#include "platform/Engine.h"

namespace vex {

// The game as the browser sees it: one engine with the web implementations of the host
// interfaces, every scene registered, driven by the page one frame at a time.
class WebHost {
public:
    WebHost(uint32_t seed, int width, int height, float devicePixelRatio);

    Engine& engine() { return engine_; }
    WebAdsSdk& ads() { return ads_; }
    // Opens the game's first scene and, from there, a quick match with the given seats (2 to 4;
    // 0 keeps the menu's own choice).
    void Boot(int seats);
    void Frame(double realSeconds);

    // The draw list of the last frame (built on request).
    uint32_t BuildDrawList();
    const DrawItem* drawItems() const { return items_; }
    const std::string& drawStrings() { return engine_.drawStrings(); }

private:
    WebLogSink log_;
    WebPreferenceStore prefs_;
    WebAudioBackend audio_;
    WebUrlOpener urls_;
    WebAdsSdk ads_{engine_};  // holds the engine only to post to it; declared first so it outlives it
    Engine engine_;
    const DrawItem* items_ = nullptr;
};

// The page's one game, or null before vex_start.
WebHost* ActiveWebHost();

}  // namespace vex
