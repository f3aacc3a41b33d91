#pragma once
#include <string_view>

namespace vex {

// Static view of the current engine's application state and host links.
struct Application {
    static void Quit();  // asks the host to end the application
    static bool isPaused();
    static void OpenURL(std::string_view url);
    static void SetTargetFrameRate(int fps);
    static int targetFrameRate();
};

}  // namespace vex
