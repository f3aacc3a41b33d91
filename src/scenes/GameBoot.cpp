/*
 * Loads the first scene and, when a match is wanted, drives the menu to start it. Start checks the
 * request, WhenMenuStarted reposts itself until the menu exists, and StartMatch presses the
 * controls. The posted callbacks hold a plain Engine pointer, so the engine must outlive them.
 */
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

void GameBoot::Start(Engine& engine, int seats, Mode mode) {
    engine.MakeCurrent();
    // A bad count such as 1 or 5 becomes 0, which cancels only a quick match; the online modes go
    // on without a count.
    if (seats != 0 && (seats < 2 || seats > 4)) {
        LogWarning("A match has 2, 3 or 4 seats, not " + std::to_string(seats) + ": no quick match is started.");
        seats = 0;
    }
    if (engine.sceneCount() == 0) {
        LogError("This build holds no scenes: there is nothing to show.");
        return;
    }
    engine.LoadSceneNow(engine.SceneNameAt(0));
    if (mode == Mode::OnlineRandom && seats)
        Log("A random online room has four seats: the seat count asked for does not apply.");
    if (seats || mode != Mode::QuickMatch) WhenMenuStarted(engine, seats, mode);
}

void GameBoot::WhenMenuStarted(Engine& engine, int seats, Mode mode) {
    Engine* e = &engine;
    engine.Post([e, seats, mode] {
        const std::string& scene = e->activeSceneName();
        // The menu starts in the frame after its load, after this call: its controls are
        // pressed at the start of the next one.
        if (scene == "MainMenu" && MainMenu::Instance) {
            e->Post([e, seats, mode] { StartMatch(*e, seats, mode); });
        } else if (scene == "MainMenu" || scene == e->SceneNameAt(0)) {
            // Still in the logo, or in the menu before its instance exists: look again later.
            // There is no limit on the tries; only reaching another scene gives up.
            WhenMenuStarted(*e, seats, mode);
        } else {
            Log("The game left its first scene for \"" + scene + "\" before the menu: no match is started.");
        }
    });
}

void GameBoot::StartMatch(Engine& engine, int seats, Mode mode) {
    MainMenu* menu = MainMenu::Instance.get();
    const char* what = mode == Mode::OnlineRandom    ? "random online match"
                       : mode == Mode::OnlinePrivate ? "private room"
                                                     : "quick match";
    // Looked up again because the menu may have gone between the posted check and this call.
    if (!menu) {
        Log(std::string("The menu closed before its ") + what + " was started: none is started.");
        return;
    }
    if (mode == Mode::OnlineRandom) {
        menu->ButtonClickModeGame(StoredKeys::OnlineRandom);
    } else if (mode == Mode::OnlinePrivate) {
        menu->ButtonClickModeGame(StoredKeys::OnlinePrivate);
        if (seats) menu->ButtonSetNumberOfPlayers(seats - 2);
    } else {
        // Seats are 2 to 4 here, since Start drops a quick match with 0. The control takes an
        // index: 2 seats give 0, 4 give 2.
        menu->ButtonClickModeGame(StoredKeys::QuickMatch);
        menu->ButtonSetNumberOfPlayers(seats - 2);
    }
    // Only logs; play is still pressed below.
    if (Preferences::GetInt(StoredKeys::Energy) <= 0)
        Log(std::string("No energy is left for a ") + what + ": the menu stays.");
    menu->ButtonClickPlay();
}

}  // namespace vex
