#pragma once

namespace vex {

class Engine;

// How a host enters a random online match without the menu (tests, trials): the mode stored as
// the menu would store it and "GameplayOnline" loaded. The scene connects through the transport
// the host installed in its NetworkService.
class OnlineBoot {
public:
    static void StartRandomMatch(Engine& engine);
};

}  // namespace vex
