#include "scenes/GameScenes.h"

#include "platform/Engine.h"
#include "scenes/GameplayOfflineScene.h"
#include "scenes/LogoScene.h"
#include "scenes/MainMenuScene.h"

namespace vex {

void GameScenes::Register(Engine& engine) {
    // Build indexes follow this order: the logo 0, "MainMenu" 1, "GameplayOffline" 2; the online
    // scenes join as 3 ("GameplayOnline") and 4 ("GameplayOnlinePrivate").
    engine.RegisterScene(LogoScene::kName, LogoScene::Build);
    engine.RegisterScene("MainMenu", MainMenuScene::Build);
    engine.RegisterScene("GameplayOffline", GameplayOfflineScene::Build);
}

}  // namespace vex
