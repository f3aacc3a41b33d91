#pragma once

#include "platform/Vector2.h"

namespace vex {

class Engine;
class GameObject;
class GameplayManager;

// Builds the card table of a match scene on the 1080 x 1920 reference stage: the canvas, the
// card templates, the four hand areas, the piles, the effect displays, the seat markers, the
// colour and keep-or-play panels and the end panel, and wires every field of the table
// controller. The match scene builders call it first and add their own objects afterwards.
class TableLayout {
public:
    struct Options {
        bool isBot = true;       // computer players act (offline scene)
        bool isTestWin = false;  // seat 0 counts -1 points in the ranking
    };
    struct Objects {
        GameplayManager* manager = nullptr;
        GameObject* canvas = nullptr;
        GameObject* templates = nullptr;
        GameObject* endGameUI = nullptr;
    };

    // Call from a scene builder (the controller's Awake then runs after the whole scene exists).
    static Objects Build(Engine& engine, const Options& options);
    static Objects Build(Engine& engine) { return Build(engine, Options{}); }

    // Card size on the stage (the local hand area scales its cards up).
    static constexpr float kCardWidth = 104;
    static constexpr float kCardHeight = 152;
    // Where the hand areas of screen positions 0 to 3 sit (bottom, left, top, right).
    static Vector2 HandPosition(int screenPosition);
};

}  // namespace vex
