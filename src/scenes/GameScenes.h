#pragma once

namespace vex {

class Engine;

// Registers every scene of the game; the build index is the order of registration.
class GameScenes {
public:
    static void Register(Engine& engine);
};

}  // namespace vex
