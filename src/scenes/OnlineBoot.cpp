/*
 * Looks for "GameplayOnline" among the engine's scenes first, and stores the mode and loads the
 * scene only if it is there; otherwise it logs an error and leaves the preferences alone.
 */
#include "scenes/OnlineBoot.h"

#include "keys/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace vex {

void OnlineBoot::StartRandomMatch(Engine& engine) {
    engine.MakeCurrent();
    bool registered = false;
    for (int i = 0; i < engine.sceneCount(); ++i) registered = registered || engine.SceneNameAt(i) == "GameplayOnline";
    if (!registered) {
        LogError("This build holds no \"GameplayOnline\" scene: no online match is started.");
        return;
    }
    engine.preferences().SetInt(StoredKeys::TypeGame, StoredKeys::OnlineRandom);
    engine.LoadSceneNow("GameplayOnline");
}

}  // namespace vex
