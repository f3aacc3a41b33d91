/*
 * Registers the game's scenes, then logs an error if the engine still has none to show.
 */
#include "hosts/web/WebScenes.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "scenes/GameScenes.h"

namespace vex {

void RegisterWebScenes(Engine& engine) {
    GameScenes::Register(engine);
    if (engine.sceneCount() == 0) LogError("No scenes are registered in this build: there is nothing to show.");
}

}  // namespace vex
