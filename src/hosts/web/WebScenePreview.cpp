// A scene's first frames as they will be drawn, before the game goes there: the page bakes the
// art of that draw list in idle time (the logo's seconds bake the menu's), so the scene's first
// frame copies art instead of making it. The scene is built in an engine of its own, with
// in-memory preferences and the default host interfaces, so nothing of the game is touched.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/web/WebHost.h"
#include "hosts/web/WebScenes.h"
#include "platform/DrawItem.h"
#include "platform/Engine.h"
#include "platform/MemoryLogSink.h"

#define VEX_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

struct ScenePreview {
    std::vector<vex::DrawItem> items;
    std::string strings;
};
std::unique_ptr<ScenePreview> g_preview;

}  // namespace

// Builds the scene of this build index at the game's screen size and keeps the draw list of its
// first frames (a few, so that what a scene shows once it has started is in it); returns its
// item count (0: no such scene).
VEX_EXPORT("vex_preview_scene") uint32_t vex_preview_scene(int32_t buildIndex) {
    vex::WebHost* host = vex::ActiveWebHost();
    g_preview.reset();
    if (!host || buildIndex < 0 || buildIndex >= host->engine().sceneCount()) return 0;
    vex::Engine& game = host->engine();
    auto preview = std::make_unique<ScenePreview>();
    {
        // Its log is kept apart: the scene's own lines (the menu loading an advertisement)
        // belong to the game's start of that scene, not to this one.
        vex::MemoryLogSink quiet;
        vex::Engine scratch;
        scratch.SetLogSink(&quiet);
        scratch.Resize(game.screenWidth(), game.screenHeight(), game.devicePixelRatio());
        vex::RegisterWebScenes(scratch);
        scratch.LoadScene(buildIndex);
        for (int i = 0; i < 3; ++i) scratch.Frame(1.0 / 60);
        preview->items = scratch.drawList();
        preview->strings = scratch.drawStrings();
    }
    game.MakeCurrent();
    g_preview = std::move(preview);
    return static_cast<uint32_t>(g_preview->items.size());
}

VEX_EXPORT("vex_preview_items") uintptr_t vex_preview_items() {
    return g_preview ? reinterpret_cast<uintptr_t>(g_preview->items.data()) : 0;
}

VEX_EXPORT("vex_preview_strings") uintptr_t vex_preview_strings() {
    return g_preview ? reinterpret_cast<uintptr_t>(g_preview->strings.data()) : 0;
}

VEX_EXPORT("vex_preview_strings_length") uint32_t vex_preview_strings_length() {
    return g_preview ? static_cast<uint32_t>(g_preview->strings.size()) : 0;
}

// Frees the kept draw list once the page has read it.
VEX_EXPORT("vex_preview_done") void vex_preview_done() { g_preview.reset(); }
