// Hooks for the browser tests, kept out of the game: the list of buttons that take a press now,
// each with a stage point that a press would reach. The page turns them on only when its address
// asks for it (?test=1); until then the exports answer nothing.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hosts/web/WebHost.h"
#include "hosts/web/WebTestScenes.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Text.h"

#define VEX_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace vex {

namespace {

std::string g_clickables;

void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    out += '"';
}

std::string PathOf(const GameObject* g) {
    std::string path = g->name();
    for (const GameObject* p = g->parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

// A press reaches a button only if no enclosing panel turns input off.
bool PanelsLetThrough(const GameObject* g) {
    for (; g; g = g->parent())
        if (const CanvasGroup* cg = g->GetComponent<CanvasGroup>())
            if (!cg->interactable || !cg->blocksRaycasts) return false;
    return true;
}

// JSON list of the buttons that take a press now, with their rectangles and a stage point that a
// press reaches (covered buttons are left out):
// [{"id":…,"path":"Canvas/…","sprite":…,"label":…,"quad":[a,b,c,d,e,f],"point":[x,y],
//   "marks":[names of the drawn children showing]}].
const std::string& BuildClickables(Engine& engine) {
    engine.MakeCurrent();
    const auto& list = engine.drawList();
    std::unordered_map<uint32_t, const DrawItem*> byObject;
    byObject.reserve(list.size());
    for (const DrawItem& item : list)
        if (item.kind == DrawItem::kImage) byObject.emplace(item.objectId, &item);

    std::string& out = g_clickables;
    out.clear();
    out += '[';
    bool first = true;
    for (Button* button : engine.FindObjectsOfType<Button>()) {
        GameObject* g = button->gameObject();
        if (!g || !button->interactable || !button->isActiveAndEnabled() || !PanelsLetThrough(g)) continue;
        // The button's own image, else the first drawn image below it.
        const DrawItem* item = nullptr;
        if (auto it = byObject.find(g->instanceId()); it != byObject.end()) item = it->second;
        if (!item) {
            std::vector<const GameObject*> stack(g->children().rbegin(), g->children().rend());
            while (!stack.empty() && !item) {
                const GameObject* c = stack.back();
                stack.pop_back();
                if (!c->activeInHierarchy()) continue;
                if (auto it = byObject.find(c->instanceId()); it != byObject.end()) item = it->second;
                for (auto ch = c->children().rbegin(); ch != c->children().rend(); ++ch) stack.push_back(*ch);
            }
        }
        if (!item) continue;
        // A stage point of the button that a press would reach (none when it is covered).
        float px = 0, py = 0;
        bool reachable = false;
        static constexpr float kSamples[] = {0.0f, -0.3f, 0.3f, -0.42f, 0.42f};
        for (float v : kSamples) {
            for (float u : kSamples) {
                float sx = item->a * u + item->c * v + item->e, sy = item->b * u + item->d * v + item->f;
                Vector2 screen = engine.StageToScreen({sx, sy});
                if (engine.HitTest(screen.x, screen.y) == button) {
                    px = sx, py = sy, reachable = true;
                    break;
                }
            }
            if (reachable) break;
        }
        if (!reachable) continue;
        const Text* label = g->GetComponentInChildren<Text>();
        if (!first) out += ',';
        first = false;
        char nums[256];
        std::snprintf(
            nums, sizeof nums,
            "{\"id\":%u,\"quad\":[%.2f,%.2f,%.2f,%.2f,%.2f,%.2f],\"point\":[%.2f,%.2f],\"alpha\":%.3f,\"path\":",
            g->instanceId(), item->a, item->b, item->c, item->d, item->e, item->f, px, py, item->color[3]);
        out += nums;
        AppendJsonString(out, PathOf(g));
        out += ",\"sprite\":";
        AppendJsonString(out, engine.DrawString(item->spriteOffset, item->spriteLength));
        out += ",\"label\":";
        AppendJsonString(out, label ? std::string_view(label->text) : std::string_view());
        // Names of the drawn children that are showing (markers such as a card's "Sign").
        out += ",\"marks\":[";
        bool firstMark = true;
        for (const GameObject* c : g->children()) {
            if (!c->activeInHierarchy() || !byObject.count(c->instanceId())) continue;
            if (!firstMark) out += ',';
            firstMark = false;
            AppendJsonString(out, c->name());
        }
        out += "]}";
    }
    out += ']';
    return out;
}

}  // namespace

}  // namespace vex

VEX_EXPORT("vex_test_hooks_enable") void vex_test_hooks_enable() {
    vex::WebHost* host = vex::ActiveWebHost();
    if (!host || host->testHooks()) return;
    host->EnableTestHooks();
    host->engine().MakeCurrent();
    vex::WebTestScenes::Register(host->engine());
    vex::Log("Test hooks are on (the address asks for them).");
}

// Opens the test scene of this build index (the page finds it by name); 0 when there is none.
VEX_EXPORT("vex_test_open_scene") int32_t vex_test_open_scene(int32_t index) {
    vex::WebHost* host = vex::ActiveWebHost();
    if (!host || !host->testHooks() || index < 0 || index >= host->engine().sceneCount()) return 0;
    host->engine().LoadSceneNow(host->engine().SceneNameAt(index));
    return 1;
}

// The build index of the scene of this name (UTF-8 in the text buffer), -1 when there is none.
VEX_EXPORT("vex_test_scene_index") int32_t vex_test_scene_index(const char* name, uint32_t length) {
    vex::WebHost* host = vex::ActiveWebHost();
    if (!host || !host->testHooks()) return -1;
    for (int i = 0; i < host->engine().sceneCount(); ++i)
        if (host->engine().SceneNameAt(i) == std::string_view(name, length)) return i;
    return -1;
}

// Builds the list for the last frame; returns its length in bytes (0 while the hooks are off).
VEX_EXPORT("vex_clickables_build") uint32_t vex_clickables_build() {
    vex::WebHost* host = vex::ActiveWebHost();
    if (!host || !host->testHooks()) return 0;
    return static_cast<uint32_t>(vex::BuildClickables(host->engine()).size());
}

// The list built last.
VEX_EXPORT("vex_clickables") uintptr_t vex_clickables() {
    return reinterpret_cast<uintptr_t>(vex::g_clickables.data());
}

namespace {
std::string g_typed;
}

// Room for text the test types (UTF-8, size bytes); the page writes it there, then submits.
VEX_EXPORT("vex_test_text_buffer") uintptr_t vex_test_text_buffer(uint32_t size) {
    vex::WebHost* host = vex::ActiveWebHost();
    if (!host || !host->testHooks() || size > 4096) return 0;
    g_typed.assign(size, '\0');
    return reinterpret_cast<uintptr_t>(g_typed.data());
}

// Ends the edit of the focused input field with the text written into the buffer, as the phone's
// keyboard would; 0 when no field has the focus.
VEX_EXPORT("vex_test_submit_text") int32_t vex_test_submit_text(uint32_t length) {
    vex::WebHost* host = vex::ActiveWebHost();
    if (!host || !host->testHooks() || length > g_typed.size()) return 0;
    host->engine().MakeCurrent();
    if (!host->engine().focusedInputField()) return 0;
    host->engine().SubmitText(std::string_view(g_typed.data(), length));
    return 1;
}
