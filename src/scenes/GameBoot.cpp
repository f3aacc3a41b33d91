#include "scenes/GameBoot.h"

#include <string>

#include "frontend/MainMenu.h"
#include "keys/StoredKeys.h"
#include "match/GameManager.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace vex {

bool GameBoot::MatchUnderWay(Engine& engine) {
    engine.MakeCurrent();
    GameManager* gm = GameManager::Instance.get();
    return gm && gm->statusGame == GameManager::StatusGame::Playing;
}

void GameBoot::Start(Engine& engine, int seats) {
    engine.MakeCurrent();
    if (seats != 0 && (seats < 2 || seats > 4)) {
        LogWarning("A match has 2, 3 or 4 seats, not " + std::to_string(seats) + ": no quick match is started.");
        seats = 0;
    }
    if (engine.sceneCount() == 0) {
        LogError("This build holds no scenes: there is nothing to show.");
        return;
    }
    engine.LoadSceneNow(engine.SceneNameAt(0));
    if (seats) WhenMenuStarted(engine, seats);
}

void GameBoot::WhenMenuStarted(Engine& engine, int seats) {
    Engine* e = &engine;
    engine.Post([e, seats] {
        const std::string& scene = e->activeSceneName();
        // The menu starts in the frame after its load, after this call: its controls are
        // pressed at the start of the next one.
        if (scene == "MainMenu" && MainMenu::Instance) {
            e->Post([e, seats] { StartQuickMatch(*e, seats); });
        } else if (scene == "MainMenu" || scene == e->SceneNameAt(0)) {
            WhenMenuStarted(*e, seats);
        } else {
            Log("The game left its first scene for \"" + scene + "\" before the menu: no quick match is started.");
        }
    });
}

void GameBoot::StartQuickMatch(Engine& engine, int seats) {
    MainMenu* menu = MainMenu::Instance.get();
    if (!menu) {
        Log("The menu closed before its quick match was started: no quick match is started.");
        return;
    }
    menu->ButtonClickModeGame(StoredKeys::QuickMatch);
    menu->ButtonSetNumberOfPlayers(seats - 2);
    if (Preferences::GetInt(StoredKeys::Energy) <= 0) Log("No energy is left for a quick match: the menu stays.");
    menu->ButtonClickPlay();
}

}  // namespace vex
