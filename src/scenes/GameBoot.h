#pragma once

namespace vex {

class Engine;

// How a host starts the game: the first scene (the logo, which leads into the menu). For tests
// and trials a host may ask for a quick match of 2 to 4 seats: once the menu is up, its own
// controls choose the mode and the seats and press play, as a player would.
class GameBoot {
public:
    // seats 2..4 for a quick match through the menu, 0 for none; anything else is logged and
    // treated as 0.
    static void Start(Engine& engine, int seats);
    // A match is under way: leaving now loses it (the host warns before the page goes away).
    static bool MatchUnderWay(Engine& engine);

private:
    // Waits, a frame at a time, for the menu to have started; then plays it.
    static void WhenMenuStarted(Engine& engine, int seats);
    static void StartQuickMatch(Engine& engine, int seats);
};

}  // namespace vex
