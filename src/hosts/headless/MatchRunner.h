#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vex {

// Plays one offline quick match on a fresh headless host, from the load of "GameplayOffline"
// until its end panel is fully shown, with the local seat played by a MatchDriver and the
// TableChecks made after every frame. Used by vexolune-sim and the whole-match tests.
class MatchRunner {
public:
    // Card kinds in the order of the report: NumberCard, BlockCard, SwapCard, Plus2Card,
    // FourColorCard, Plus4Card.
    static constexpr const char* kKindNames[6] = {"NumberCard", "BlockCard", "SwapCard",
                                                  "Plus2Card", "FourColorCard", "Plus4Card"};
    struct Rank {
        int seat = 0;
        std::string name;
        std::vector<std::string> hand;  // the seat's ids at the end
        int points = 0;                 // as the end panel shows them
        int place = 0;                  // 1 = first
    };
    struct Report {
        uint64_t seed = 0;
        int seats = 0;
        int turns = 0;           // turn changes after the first move was handed out
        double gameSeconds = 0;  // game time from the scene load
        uint64_t frames = 0;
        bool ended = false;      // false: stuck (no end within the time limit)
        std::vector<std::string> broken;
        std::array<int, 6> played{};  // cards landed on the discard pile, by kind
        std::vector<Rank> ranking;
        int presses = 0;         // taps of the local player
    };

    // A match that has not ended after this much game time is stuck.
    static constexpr double kStuckGameSeconds = 60 * 60;

    static Report Run(int seats, uint64_t seed, double stuckAfterGameSeconds = kStuckGameSeconds);
    // Card kind index (as in kKindNames) of a card value 0..14.
    static int KindOf(int value);
};

}  // namespace vex
