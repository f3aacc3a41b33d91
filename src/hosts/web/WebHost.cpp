#include "hosts/web/WebHost.h"

#include <cstdio>
#include <string>
#include <unordered_map>

#include "frontend/MainMenu.h"
#include "frontend/StoredKeys.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Text.h"

namespace vex {

namespace {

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

}  // namespace

WebHost::WebHost(uint32_t seed, int width, int height, float devicePixelRatio) {
    engine_.MakeCurrent();
    engine_.SetLogSink(&log_);
    engine_.SetPreferences(&prefs_);
    engine_.SetAudio(&audio_);
    engine_.SetUrlOpener(&urls_);
    engine_.SetAds(&ads_);
    engine_.random().Seed(seed);
    engine_.Resize(width, height, devicePixelRatio);
}

void WebHost::LoadFirstScene() {
    engine_.MakeCurrent();
    if (engine_.sceneCount() == 0) {
        LogError("This build holds no scenes: there is nothing to show.");
        return;
    }
    engine_.LoadSceneNow(engine_.SceneNameAt(0));
}

void WebHost::Boot(int seats) {
    engine_.MakeCurrent();
    if (seats != 0 && (seats < 2 || seats > 4)) {
        LogWarning("A match has 2, 3 or 4 seats, not " + std::to_string(seats) +
                   ": the seat count chosen in the menu is kept.");
        seats = 0;
    }
    LoadFirstScene();
    // Until the menu leads into every mode, the page goes on into a quick match at once, through
    // the menu's own buttons (they store the seats and mode and spend the energy). The menu starts
    // in the first frame, so press them at the start of the second.
    engine_.Post([this, seats] { engine_.Post([seats] { StartQuickMatch(seats); }); });
}

void WebHost::StartQuickMatch(int seats) {
    MainMenu* menu = MainMenu::Instance.get();
    if (!menu) {
        LogWarning("The first scene has no main menu: no quick match is started.");
        return;
    }
    if (seats) menu->ButtonSetNumberOfPlayers(seats - 2);
    if (Preferences::GetInt(StoredKeys::Energy) <= 0) Log("No energy is left for a quick match: the menu stays.");
    menu->ButtonClickPlay();
}

void WebHost::Frame(double realSeconds) {
    engine_.MakeCurrent();
    engine_.Frame(realSeconds);
}

uint32_t WebHost::BuildDrawList() {
    const auto& list = engine_.drawList();
    items_ = list.data();
    return static_cast<uint32_t>(list.size());
}

const std::string& WebHost::BuildClickables() {
    const auto& list = engine_.drawList();
    std::unordered_map<uint32_t, const DrawItem*> byObject;
    byObject.reserve(list.size());
    for (const DrawItem& item : list)
        if (item.kind == DrawItem::kImage) byObject.emplace(item.objectId, &item);

    clickables_.clear();
    clickables_ += '[';
    bool first = true;
    for (Button* button : engine_.FindObjectsOfType<Button>()) {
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
                Vector2 screen = engine_.StageToScreen({sx, sy});
                if (engine_.HitTest(screen.x, screen.y) == button) {
                    px = sx, py = sy, reachable = true;
                    break;
                }
            }
            if (reachable) break;
        }
        if (!reachable) continue;
        const Text* label = g->GetComponentInChildren<Text>();
        if (!first) clickables_ += ',';
        first = false;
        char nums[256];
        std::snprintf(
            nums, sizeof nums,
            "{\"id\":%u,\"quad\":[%.2f,%.2f,%.2f,%.2f,%.2f,%.2f],\"point\":[%.2f,%.2f],\"alpha\":%.3f,\"path\":",
            g->instanceId(), item->a, item->b, item->c, item->d, item->e, item->f, px, py, item->color[3]);
        clickables_ += nums;
        AppendJsonString(clickables_, PathOf(g));
        clickables_ += ",\"sprite\":";
        AppendJsonString(clickables_, engine_.DrawString(item->spriteOffset, item->spriteLength));
        clickables_ += ",\"label\":";
        AppendJsonString(clickables_, label ? std::string_view(label->text) : std::string_view());
        // Names of the drawn children that are showing (markers such as a card's "Sign").
        clickables_ += ",\"marks\":[";
        bool firstMark = true;
        for (const GameObject* c : g->children()) {
            if (!c->activeInHierarchy() || !byObject.count(c->instanceId())) continue;
            if (!firstMark) clickables_ += ',';
            firstMark = false;
            AppendJsonString(clickables_, c->name());
        }
        clickables_ += "]}";
    }
    clickables_ += ']';
    return clickables_;
}

}  // namespace vex
