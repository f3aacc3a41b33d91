#pragma once

namespace vex {

class Engine;

// The first scene (build index 0): the backdrop and the game's emblem, which lead into
// "MainMenu" after 6 s (BackgroundLogo).
class LogoScene {
public:
    static constexpr const char* kName = "Logo";
    static void Build(Engine& engine);
};

}  // namespace vex
