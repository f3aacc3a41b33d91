#include "scenes/GameScenes.h"

#include "platform/Engine.h"
#include "scenes/GameplayOfflineScene.h"
#include "scenes/MainMenuScene.h"

namespace vex {

void GameScenes::Register(Engine& engine) {
    // Build indexes follow this order; the online scenes and the logo scene join later.
    engine.RegisterScene("MainMenu", MainMenuScene::Build);
    engine.RegisterScene("GameplayOffline", GameplayOfflineScene::Build);
}

}  // namespace vex
