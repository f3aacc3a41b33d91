#include "scenes/GameScenes.h"

#include "platform/Engine.h"
#include "scenes/GameplayOfflineScene.h"
#include "scenes/GameplayOnlinePrivateScene.h"
#include "scenes/GameplayOnlineScene.h"
#include "scenes/LogoScene.h"
#include "scenes/MainMenuScene.h"

namespace vex {

void GameScenes::Register(Engine& engine) {
    // Build indexes follow this order (they enter the online game version string): the logo 0,
    // "MainMenu" 1, "GameplayOffline" 2, "GameplayOnline" 3, "GameplayOnlinePrivate" 4.
    engine.RegisterScene(LogoScene::kName, LogoScene::Build);
    engine.RegisterScene("MainMenu", MainMenuScene::Build);
    engine.RegisterScene("GameplayOffline", GameplayOfflineScene::Build);
    engine.RegisterScene("GameplayOnline", GameplayOnlineScene::Build);
    engine.RegisterScene("GameplayOnlinePrivate", GameplayOnlinePrivateScene::Build);
}

}  // namespace vex
