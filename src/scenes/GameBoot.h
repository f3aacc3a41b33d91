#pragma once

namespace vex {

class Engine;

// How a host starts the game: the first scene, and (until the menu leads into every mode) a quick
// match with the seat count the host was given, or a random online match, through the menu's own
// controls. Hosts call this instead of reaching into the menu themselves.
class GameBoot {
public:
    enum class Mode { QuickMatch, OnlineRandom, OnlinePrivate };
    // seats 2..4, or 0 for the menu's own choice; anything else is logged and treated as 0. A
    // random online room always has four seats: seats do not apply to it. A private room has the
    // seats of a quick match.
    static void Start(Engine& engine, int seats, Mode mode = Mode::QuickMatch);
    // A match is under way: leaving now loses it (the host warns before the page goes away).
    static bool MatchUnderWay(Engine& engine);

private:
    // Checked at the start of each frame until the menu is there (a minute at most).
    static void AwaitMenu(Engine& engine, int seats, Mode mode, int framesWaited);
    static void StartMatch(Engine& engine, int seats, Mode mode);
    static constexpr int kMenuWaitFrames = 3600;
};

}  // namespace vex
