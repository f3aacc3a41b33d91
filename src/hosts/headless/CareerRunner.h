#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vex {

// Plays one league career on a fresh headless host, from a new installation through the logo,
// the menu, the league panel and the match scene, as a person would: it names the player,
// presses the league's play and start controls, plays each round's match with a MatchDriver
// (the table checked after every frame) and leaves by the end panel's menu control, until the
// menu shows the victory or the stop panel. Used by vexolune-sim --careers and the career tests.
class CareerRunner {
public:
    struct Round {
        int round = 0;
        int place = 0;  // 1 = first, as the end panel ranks the seats
        bool passed = false;
    };
    struct Report {
        uint64_t seed = 0;
        std::vector<Round> rounds;
        std::string result;  // "won", "lost", or "stuck" when the career could not go on
        int trophies = 0;    // at the end
        int energy = 0;      // at the end
        std::vector<std::string> broken;
    };

    // The name the player types on the name panel.
    static constexpr const char* kPlayerName = "CAREER";

    static Report Run(uint64_t seed);
};

}  // namespace vex
