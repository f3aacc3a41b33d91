#pragma once

namespace vex {

class Engine;

// The "GameplayOffline" scene: the card table with computer players, and the match flow over it.
class GameplayOfflineScene {
public:
    static void Build(Engine& engine);
};

}  // namespace vex
