#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hosts/web/WebAdsSdk.h"
#include "hosts/web/WebAudioBackend.h"
#include "hosts/web/WebLogSink.h"
#include "hosts/web/WebPreferenceStore.h"
#include "hosts/web/WebRendererSettings.h"
#include "hosts/web/WebTransport.h"
#include "hosts/web/WebClipboard.h"
#include "hosts/web/WebUrlOpener.h"
#include "platform/Engine.h"
#include "platform/network/NetworkClient.h"
#include "scenes/GameBoot.h"

namespace vex {

// The game as the browser sees it: one engine with the web implementations of the host
// interfaces, every scene registered, driven by the page one frame at a time.
class WebHost {
public:
    WebHost(uint32_t seed, int width, int height, float devicePixelRatio);

    Engine& engine() { return engine_; }
    WebAdsSdk& ads() { return ads_; }
    // Opens the game's first scene and, from there, a quick match with the given seats (2 to 4;
    // 0 keeps the menu's own choice), or a random online match.
    void Boot(int seats, GameBoot::Mode mode);
    void Frame(double realSeconds);

    // The page's connection to the room service: the one client of this page, over the page's
    // WebSocket. The host services it at the start of every frame, with the page's real clock.
    net::NetworkClient& network() { return network_; }
    WebTransport& transport() { return transport_; }

    // The browser tests' views into the game (?test=1); off until the page asks.
    void EnableTestHooks() { testHooks_ = true; }
    bool testHooks() const { return testHooks_; }

    // The draw list of the last frame (built on request).
    uint32_t BuildDrawList();
    const DrawItem* drawItems() const { return items_; }
    const std::string& drawStrings() { return engine_.drawStrings(); }

private:
    WebLogSink log_;
    WebPreferenceStore prefs_;
    WebAudioBackend audio_;
    WebUrlOpener urls_;
    WebClipboard clipboard_;
    WebRendererSettings renderer_;
    WebAdsSdk ads_{engine_};  // holds the engine only to post to it; declared first so it outlives it
    Engine engine_;
    WebTransport transport_;
    net::NetworkClient network_{transport_};  // after the transport: it closes it when it goes
    const DrawItem* items_ = nullptr;
    bool testHooks_ = false;
};

// The page's one game, or null before vex_start.
WebHost* ActiveWebHost();

}  // namespace vex
