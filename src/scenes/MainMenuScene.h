#pragma once

namespace vex {

class Engine;

// The "MainMenu" scene: the player's name, rating, trophies and energy, the four modes, the seat
// count, the play control and the panels it opens.
class MainMenuScene {
public:
    static void Build(Engine& engine);
};

}  // namespace vex
