#include "hosts/web/WebHost.h"

#include <string>

#include "frontend/MainMenu.h"
#include "frontend/StoredKeys.h"
#include "platform/CanvasGroup.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace vex {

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
    engine_.Post([this, seats] { engine_.Post([this, seats] { StartQuickMatch(seats); }); });
}

void WebHost::StartQuickMatch(int seats) {
    MainMenu* menu = MainMenu::Instance.get();
    if (!menu) {
        LogWarning("The first scene has no main menu: no quick match is started.");
        return;
    }
    if (seats) menu->ButtonSetNumberOfPlayers(seats - 2);
    const bool canPlay = Preferences::GetInt(StoredKeys::Energy) > 0;
    if (!canPlay) Log("No energy is left for a quick match: the menu stays.");
    menu->ButtonClickPlay();
    // The menu now fades into the match by itself: its controls take no press meanwhile (a tap
    // on QUICK MATCH would spend a second energy and start the fade again).
    if (GameObject* canvas = canPlay ? engine_.Find("Canvas") : nullptr)
        canvas->AddComponent<CanvasGroup>()->interactable = false;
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

}  // namespace vex
