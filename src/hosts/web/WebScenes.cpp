#include "hosts/web/WebScenes.h"

#include "platform/Engine.h"
#include "platform/Log.h"

namespace vex {

void RegisterWebScenes(Engine& engine) {
    if (engine.sceneCount() == 0) LogWarning("No scenes are registered in this build yet.");
}

}  // namespace vex
