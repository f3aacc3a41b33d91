#include "scenes/GameBoot.h"

#include <string>

#include "frontend/MainMenu.h"
#include "keys/StoredKeys.h"
#include "match/GameManager.h"
#include "platform/CanvasGroup.h"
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
    if (seats != 0 && (seats < 2 || seats > 4)) {
        LogWarning("A match has 2, 3 or 4 seats, not " + std::to_string(seats) +
                   ": the seat count chosen in the menu is kept.");
        seats = 0;
    }
    if (engine.sceneCount() == 0) {
        LogError("This build holds no scenes: there is nothing to show.");
        return;
    }
    engine.LoadSceneNow(engine.SceneNameAt(0));
    Engine* e = &engine;
    engine.Post([e, seats, mode] { AwaitMenu(*e, seats, mode, 0); });
}

void GameBoot::AwaitMenu(Engine& engine, int seats, Mode mode, int framesWaited) {
    Engine* e = &engine;
    if (!MainMenu::Instance) {
        // The first scene (the logo) leads into the menu by itself after a few seconds.
        if (framesWaited >= kMenuWaitFrames) {
            LogWarning("The main menu did not open within a minute of the start: no match is started.");
            return;
        }
        engine.Post([e, seats, mode, framesWaited] { AwaitMenu(*e, seats, mode, framesWaited + 1); });
        return;
    }
    // The menu starts in the frame after its load, so its controls are pressed at the start of the next.
    engine.Post([e, seats, mode] { StartMatch(*e, seats, mode); });
}

void GameBoot::StartMatch(Engine& engine, int seats, Mode mode) {
    MainMenu* menu = MainMenu::Instance.get();
    const char* what = mode == Mode::OnlineRandom    ? "random online match"
                       : mode == Mode::OnlinePrivate ? "private room"
                                                     : "quick match";
    if (!menu) {
        LogWarning(std::string("The first scene has no main menu: no ") + what + " is started.");
        return;
    }
    const bool canPlay = Preferences::GetInt(StoredKeys::Energy) > 0;
    if (!canPlay) Log(std::string("No energy is left for a ") + what + ": the menu stays.");
    if (mode == Mode::OnlineRandom) {
        if (seats) Log("A random online room has four seats: the seat count asked for does not apply.");
        menu->ButtonClickModeGame(StoredKeys::OnlineRandom);
        menu->ButtonEnterToGameplay();
    } else if (mode == Mode::OnlinePrivate) {
        if (seats) menu->ButtonSetNumberOfPlayers(seats - 2);
        menu->ButtonClickModeGame(StoredKeys::OnlinePrivate);
        menu->ButtonEnterToGameplay();
    } else {
        if (seats) menu->ButtonSetNumberOfPlayers(seats - 2);
        menu->ButtonClickPlay();
    }
    // The menu now fades into the match by itself: its controls take no press meanwhile (a tap
    // on QUICK MATCH would spend a second energy and start the fade again).
    if (GameObject* canvas = canPlay ? engine.Find("Canvas") : nullptr)
        canvas->AddComponent<CanvasGroup>()->interactable = false;
}

}  // namespace vex
