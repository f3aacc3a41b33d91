// The functions the page calls. One game per page: start makes it, the rest drive it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hosts/web/WebHost.h"
#include "hosts/web/WebScenes.h"
#include "platform/Log.h"
#include "platform/PointerInput.h"
#include "scenes/GameBoot.h"

#define VEX_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {
std::unique_ptr<vex::WebHost> g_host;
}

vex::WebHost* vex::ActiveWebHost() { return g_host.get(); }

VEX_EXPORT("vex_start") void vex_start(uint32_t seed, int32_t width, int32_t height, float devicePixelRatio) {
    g_host = std::make_unique<vex::WebHost>(seed, width, height, devicePixelRatio);
    vex::RegisterWebScenes(g_host->engine());
}

// Opens the game's first scene; seats 2 to 4 asks for a quick match through the menu (tests and
// trials), 0 for none; online 1 asks for a random online match instead, 2 for a private room
// with those seats (0: the menu's choice).
VEX_EXPORT("vex_boot") void vex_boot(int32_t seats, int32_t online) {
    const vex::GameBoot::Mode mode = online == 1   ? vex::GameBoot::Mode::OnlineRandom
                                     : online == 2 ? vex::GameBoot::Mode::OnlinePrivate
                                                   : vex::GameBoot::Mode::QuickMatch;
    if (g_host) g_host->Boot(seats, mode);
}

VEX_EXPORT("vex_frame") void vex_frame(double realSeconds) {
    if (g_host) g_host->Frame(realSeconds);
}

// Pointer input in screen device pixels; phase 0 down, 1 move, 2 up (PointerPhase). It only
// queues: the next frame hands it to the interface first, so a DOM event runs no game code.
VEX_EXPORT("vex_pointer") void vex_pointer(int32_t phase, float x, float y) {
    if (!g_host) return;
    if (phase < 0 || phase > 2) {
        vex::LogWarning("A pointer event of unknown phase " + std::to_string(phase) + " was dropped.");
        return;
    }
    g_host->engine().MakeCurrent();
    g_host->engine().QueuePointer({static_cast<vex::PointerPhase>(phase), x, y});
}

VEX_EXPORT("vex_resize") void vex_resize(int32_t width, int32_t height, float devicePixelRatio) {
    if (g_host) {
        g_host->engine().MakeCurrent();
        g_host->engine().Resize(width, height, devicePixelRatio);
    }
}

VEX_EXPORT("vex_pause") void vex_pause() {
    if (g_host) {
        g_host->engine().MakeCurrent();
        g_host->engine().Pause();
    }
}

VEX_EXPORT("vex_resume") void vex_resume() {
    if (g_host) {
        g_host->engine().MakeCurrent();
        g_host->engine().Resume();
    }
}

VEX_EXPORT("vex_quit") void vex_quit() {
    if (g_host) {
        g_host->engine().MakeCurrent();
        g_host->engine().Quit();
    }
}

VEX_EXPORT("vex_quit_requested") int32_t vex_quit_requested() {
    return g_host && g_host->engine().quitRequested() ? 1 : 0;
}

VEX_EXPORT("vex_draw_build") uint32_t vex_draw_build() { return g_host ? g_host->BuildDrawList() : 0; }

VEX_EXPORT("vex_draw_items") uintptr_t vex_draw_items() {
    return g_host ? reinterpret_cast<uintptr_t>(g_host->drawItems()) : 0;
}

VEX_EXPORT("vex_draw_strings") uintptr_t vex_draw_strings() {
    return g_host ? reinterpret_cast<uintptr_t>(g_host->drawStrings().data()) : 0;
}

VEX_EXPORT("vex_draw_strings_length") uint32_t vex_draw_strings_length() {
    return g_host ? static_cast<uint32_t>(g_host->drawStrings().size()) : 0;
}

VEX_EXPORT("vex_scene_name") uintptr_t vex_scene_name() {
    return g_host ? reinterpret_cast<uintptr_t>(g_host->engine().activeSceneName().data()) : 0;
}

VEX_EXPORT("vex_scene_name_length") uint32_t vex_scene_name_length() {
    return g_host ? static_cast<uint32_t>(g_host->engine().activeSceneName().size()) : 0;
}

// 1 while a match is under way (the page asks before it is closed or reloaded), else 0.
VEX_EXPORT("vex_match_under_way") int32_t vex_match_under_way() {
    return g_host && vex::GameBoot::MatchUnderWay(g_host->engine()) ? 1 : 0;
}

namespace {
std::string g_adsText;
}

// Room for the text of the next advertising report (an error, a response, a currency); the page
// writes it there and names its length in the report.
VEX_EXPORT("vex_ads_text") uintptr_t vex_ads_text(uint32_t capacity) {
    g_adsText.assign(capacity > 4096 ? 4096 : capacity, '\0');
    return reinterpret_cast<uintptr_t>(g_adsText.data());
}

// A load answered: ad 0 with the error text, or the advertisement with its response text. Only
// queued: the game hears of it at the start of the next frame.
VEX_EXPORT("vex_ads_loaded") void vex_ads_loaded(uint32_t request, uint32_t ad, uint32_t textLength) {
    if (!g_host) return;
    g_host->engine().MakeCurrent();
    g_host->ads().Loaded(request, ad, g_adsText.substr(0, textLength));
}

// An event of a showing (WebAdsSdk::EventKind) with its number and text; queued like a load.
VEX_EXPORT("vex_ads_event") void vex_ads_event(uint32_t ad, int32_t kind, double value, uint32_t textLength) {
    if (!g_host) return;
    g_host->engine().MakeCurrent();
    g_host->ads().Event(ad, kind, value, g_adsText.substr(0, textLength));
}
