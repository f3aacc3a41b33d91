#pragma once

#include <string>
#include <string_view>

namespace vex {

class Engine;

// The set-up text a recording carries ("scene=GameplayOffline seats=N"), written and performed in
// one place so that every host that replays a recording starts the same match.
class MatchSetup {
public:
    static std::string OfflineQuickMatch(int seats);
    // On a fresh engine: the game type and seat count stored, the scenes registered and the match
    // scene loaded. False, with why, for a text it does not know (nothing is changed then).
    static bool Perform(Engine& engine, std::string_view setup, std::string& why);
};

}  // namespace vex
