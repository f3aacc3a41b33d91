// Scenes: registration, load requests and the load itself at the end of the frame.
#include "platform/Engine.h"

#include "platform/Log.h"

namespace vex {

int Engine::RegisterScene(std::string name, SceneBuilder builder) {
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) {
            // Registering a known name again swaps the builder but keeps the build index, so
            // indices handed out earlier stay valid.
            scenes_[i].builder = std::move(builder);
            return static_cast<int>(i);
        }
    scenes_.push_back({std::move(name), std::move(builder)});
    return static_cast<int>(scenes_.size() - 1);
}

std::string Engine::SceneNameAt(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= sceneCount()) return {};
    return scenes_[static_cast<size_t>(buildIndex)].name;
}

// Only notes the request, so of several made before the load, the last wins. An unknown name
// leaves an earlier request standing.
void Engine::LoadScene(std::string_view name) {
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) {
            requestedScene_ = static_cast<int>(i);
            return;
        }
    LogError("LoadScene: no scene named \"" + std::string(name) + "\" is registered");
}

void Engine::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        LogError("LoadScene: no scene with build index " + std::to_string(buildIndex));
        return;
    }
    requestedScene_ = buildIndex;
}

void Engine::LoadSceneNow(std::string_view name) {
    MakeCurrent();
    LoadScene(name);
    // Inside a frame the request just stays noted.
    if (!inFrame_ && requestedScene_ >= 0) ApplySceneLoad();
}

void Engine::ApplySceneLoad() {
    int index = requestedScene_;
    // Cleared before any callback runs, so a LoadScene made from OnDestroy, the builder or Awake
    // is kept as a new request.
    requestedScene_ = -1;
    std::vector<GameObject*> doomed;
    for (GameObject* r : roots_)
        if (!r->persistent_) doomed.push_back(r);
    // Weak references, because one root's OnDestroy may lead to another root being freed.
    std::vector<Ref<GameObject>> refs(doomed.begin(), doomed.end());
    for (auto& r : refs)
        if (GameObject* g = r.get()) DestroyObjectNow(g);
    SceneEntry& scene = scenes_[static_cast<size_t>(index)];
    activeScene_ = scene.name;
    activeSceneIndex_ = index;
    ++sceneLoads_;
    clock_.MarkLevelLoaded();
    // Holds back every Awake until the builder is done; FlushPendingAwakes then deals with the
    // components collected.
    ++building_;
    // Called through a copy, since registering a scene may move the list's storage or replace the
    // very builder that is running.
    SceneBuilder builder = scene.builder;  // a builder may register scenes
    if (builder) builder(*this);
    --building_;
    FlushPendingAwakes();
    RunDueDestructions();  // second copies of single controllers go at once
}

}  // namespace vex
