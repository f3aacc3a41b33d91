#pragma once

namespace vex {

class Engine;

// Registers every scene of the game with the engine.
void RegisterWebScenes(Engine& engine);

}  // namespace vex
