#include "scenes/GameScenes.h"

#include "platform/Engine.h"
#include "scenes/GameplayOfflineScene.h"
#include "scenes/GameplayOnlineScene.h"
#include "scenes/MainMenuScene.h"

namespace vex {

void GameScenes::Register(Engine& engine) {
    // Build indexes follow this order; the private room and the logo scene join later.
    engine.RegisterScene("MainMenu", MainMenuScene::Build);
    engine.RegisterScene("GameplayOffline", GameplayOfflineScene::Build);
    engine.RegisterScene("GameplayOnline", GameplayOnlineScene::Build);
}

}  // namespace vex
