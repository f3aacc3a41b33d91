#include <gtest/gtest.h>

#include <array>

#include "hosts/headless/MatchRunner.h"

using namespace vex;

// Many whole matches with the table checked after every frame.
class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, TwoHundredMatchesEndWithEveryCheckHeld) {
    const int seats = GetParam();
    std::array<int, 6> played{};
    int stuck = 0, broken = 0;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        const MatchRunner::Report r = MatchRunner::Run(seats, seed * 1000 + seats);
        if (!r.ended) {
            ++stuck;
            ADD_FAILURE() << "stuck: seats " << seats << ", seed " << r.seed;
        }
        for (const std::string& b : r.broken) {
            ++broken;
            ADD_FAILURE() << b;
        }
        for (int k = 0; k < 6; ++k) played[k] += r.played[k];
    }
    EXPECT_EQ(stuck, 0);
    EXPECT_EQ(broken, 0);
    for (int k = 0; k < 6; ++k) EXPECT_GT(played[k], 0) << MatchRunner::kKindNames[k] << " never played";
}

// Frames of varied length, as a browser gives them (several fixed steps in one frame, stalls cut
// to the engine's cap), and a person who taps the moment something can be tapped: the table's
// routines then meet in other orders than at 1/60 s.
TEST_P(Soak, JitteredFramesAndQuickTapsEndWithEveryCheckHeld) {
    const int seats = GetParam();
    MatchRunner::Options options;
    options.frameJitter = true;
    options.minPause = 0.0f;
    options.maxPause = 0.3f;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        const MatchRunner::Report r = MatchRunner::Run(seats, seed * 7919 + seats, options);
        EXPECT_TRUE(r.ended) << "stuck: seats " << seats << ", seed " << r.seed;
        for (const std::string& b : r.broken) ADD_FAILURE() << b;
    }
}

// The impatient player: taps anything of the table at random moments, the draw pile whether or
// not it glows, several times a frame at times and most often right after a draw, on jittered
// frames. The sanitizer build plays fewer matches to stay within its time.
TEST_P(Soak, EagerTapsOnJitteredFramesEndWithEveryCheckHeld) {
#ifdef __SANITIZE_ADDRESS__
    constexpr uint64_t kMatches = 6;
#else
    constexpr uint64_t kMatches = 60;
#endif
    const int seats = GetParam();
    MatchRunner::Options options;
    options.frameJitter = true;
    options.taps = MatchDriver::Taps::Eager;
    int presses = 0;
    for (uint64_t seed = 1; seed <= kMatches; ++seed) {
        const MatchRunner::Report r = MatchRunner::Run(seats, seed * 104729 + seats, options);
        EXPECT_TRUE(r.ended) << "stuck: seats " << seats << ", seed " << r.seed;
        for (const std::string& b : r.broken) ADD_FAILURE() << b;
        presses += r.presses;
    }
    EXPECT_GT(presses, 0);
}

INSTANTIATE_TEST_SUITE_P(Seats, Soak, ::testing::Values(2, 3, 4));
