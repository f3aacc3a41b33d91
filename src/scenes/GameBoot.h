#pragma once

namespace vex {

class Engine;

// How a host starts the game: the first scene (the logo, which leads into the menu). For tests
// and trials a host may ask for a quick match of 2 to 4 seats, or a random online match: once the
// menu is up, its own controls choose the mode and the seats and press play, as a player would.
class GameBoot {
public:
    enum class Mode { QuickMatch, OnlineRandom, OnlinePrivate };
    // Quick match: seats 2..4 starts one through the menu, 0 none; anything else is logged and
    // treated as 0. A random online room always has four seats: seats do not apply to it. A
    // private room has the seats asked for (0: the menu's choice).
    static void Start(Engine& engine, int seats, Mode mode = Mode::QuickMatch);
    // A match is under way: leaving now loses it (the host warns before the page goes away).
    static bool MatchUnderWay(Engine& engine);

private:
    // Waits, a frame at a time, for the menu to have started; then plays it.
    static void WhenMenuStarted(Engine& engine, int seats, Mode mode);
    static void StartMatch(Engine& engine, int seats, Mode mode);
};

}  // namespace vex
