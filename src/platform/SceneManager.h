#pragma once
#include <string>
#include <string_view>

namespace vex {

// Static view of the current engine's scenes.
struct SceneManager {
    // At the end of the frame.
    static void LoadScene(std::string_view name);
    static void LoadScene(int buildIndex);
    static const std::string& activeSceneName();
    static int activeSceneIndex();
};

}  // namespace vex
