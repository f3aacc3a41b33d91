#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/MatchDriver.h"

namespace vex {

class GameObject;
class GameplayManager;
class HeadlessHost;
struct InputRecording;

// Plays one offline quick match on a fresh headless host, from the load of "GameplayOffline"
// until its end panel is fully shown, with the local seat played by a MatchDriver and the
// TableChecks made after every frame. Used by vexolune-sim and the whole-match tests.
class MatchRunner {
public:
    // Card kinds in the order of the report: NumberCard, BlockCard, SwapCard, Plus2Card,
    // FourColorCard, Plus4Card.
    static constexpr const char* kKindNames[6] = {"NumberCard", "BlockCard",     "SwapCard",
                                                  "Plus2Card",  "FourColorCard", "Plus4Card"};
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
        bool ended = false;               // false: stuck (no end within the time limit)
        std::vector<std::string> broken;  // also every error the game logged
        std::array<int, 6> played{};      // cards landed on the discard pile, by kind
        std::vector<Rank> ranking;
        int presses = 0;  // taps of the local player
    };

    // A match that has not ended after this much game time is stuck.
    static constexpr double kStuckGameSeconds = 60 * 60;

    struct Options {
        double stuckAfterGameSeconds = kStuckGameSeconds;
        // Real seconds of each frame vary the way a browser's do: mostly near 1/60 s, from 1/240 s
        // up to the engine's cap, with now and then a stall. Drawn from the seed, apart from the
        // game's own random source; off, every frame lasts 1/60 s.
        bool frameJitter = false;
        // Game seconds of the local player's pause before a tap (see MatchDriver).
        float minPause = 0.3f, maxPause = 1.5f;
        // The person who taps what is offered, or the eager player who taps anything shown.
        MatchDriver::Taps taps = MatchDriver::Taps::Person;
        // When set, receives what replays the match: seed, set-up, screen, the real seconds of
        // every frame and every input with its frame.
        InputRecording* record = nullptr;
        // When set, receives the hash of the TableDigest after every frame.
        std::vector<uint64_t>* digests = nullptr;
    };

    // A replay of a recorded match on a fresh headless host, the table checked after every frame
    // as in Run. `error` tells a recording this host cannot set up; then nothing was played.
    struct Replay {
        std::string error;
        uint64_t frames = 0;
        bool ended = false;  // the end panel was fully shown after the last frame
        std::vector<std::string> broken;
        std::vector<uint64_t> digests;  // hash of the TableDigest after every frame
        std::string lastDigest;         // its text after the last frame
    };
    // texts, when set: the digest texts of every frame too (long; for finding where two runs part).
    static Replay PlayBack(const InputRecording& recording, std::vector<std::string>* texts = nullptr);

    static Report Run(int seats, uint64_t seed, double stuckAfterGameSeconds = kStuckGameSeconds);
    static Report Run(int seats, uint64_t seed, const Options& options);
    // Real seconds of the next frame under frame jitter, from this generator.
    static double JitteredFrameSeconds(std::mt19937_64& rng);
    // The panel is showing at full opacity.
    static bool FullyShown(const GameObject* panel);
    // The ranking as the end panel shows it (row i holds place i + 1) into r.ranking; false and
    // why when the panel does not show one.
    static bool ReadRanking(GameplayManager& table, Report& r, std::string& why);
    // The end panel of the table is fully shown.
    static bool EndPanelShown(const GameplayManager& table);
    // Card kind index (as in kKindNames) of a card value 0..14.
    static int KindOf(int value);
};

}  // namespace vex
