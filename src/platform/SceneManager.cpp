/*
 * Forwards scene requests and queries to whichever engine is current at the call, so one must
 * exist; nothing is cached here.
 */
#include "platform/SceneManager.h"

#include "platform/Engine.h"

namespace vex {

void SceneManager::LoadScene(std::string_view name) { Engine::Current()->LoadScene(name); }
void SceneManager::LoadScene(int buildIndex) { Engine::Current()->LoadScene(buildIndex); }
const std::string& SceneManager::activeSceneName() { return Engine::Current()->activeSceneName(); }
int SceneManager::activeSceneIndex() { return Engine::Current()->activeSceneIndex(); }

}  // namespace vex
