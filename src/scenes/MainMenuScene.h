#pragma once

namespace vex {

class Engine;

// The "MainMenu" scene: for now the quick match against the computer with its seat count.
class MainMenuScene {
public:
    static void Build(Engine& engine);
};

}  // namespace vex
