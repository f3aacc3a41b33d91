#include <gtest/gtest.h>

#include <array>

#include "hosts/headless/MatchRunner.h"

using namespace vex;

// Many whole matches with the table checked after every frame.
class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, TwoHundredMatchesEndWithEveryCheckHeld)
{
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

INSTANTIATE_TEST_SUITE_P(Seats, Soak, ::testing::Values(2, 3, 4));
