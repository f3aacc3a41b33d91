#pragma once

namespace vex {

class Engine;

// The controllers that live across scene loads: the sound manager with its music and sound
// templates, the league store with its country lists, and the advertising controller. Every
// scene builds them; the copies that arrive with a later scene remove themselves.
class SceneControllers {
public:
    static void Build(Engine& engine);

    // Number of background tracks ("music1" ...).
    static constexpr int kTrackCount = 3;
};

}  // namespace vex
