#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vex {

class Engine;

// The controllers that live across scene loads: the sound manager with its music and sound
// templates, the league store with its country lists, and the advertising controller. Every
// scene builds them; the copies that arrive with a later scene remove themselves.
class SceneControllers {
public:
    static void Build(Engine& engine);

    // The league countries' names and flag sprites ("flag/ar" ...), as the league store gets them.
    static std::vector<std::pair<std::string, std::string>> Countries();

    // Number of background tracks ("music1" ...).
    static constexpr int kTrackCount = 3;
};

}  // namespace vex
