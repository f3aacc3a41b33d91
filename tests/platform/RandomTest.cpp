// The engine random source under a seed, and the secure source.
#include <gtest/gtest.h>

#include <set>

#include "hosts/headless/HeadlessHost.h"
#include "platform/Random.h"
#include "platform/SecureRandom.h"

using namespace vex;

TEST(Random, ASeedReproducesEveryDrawAndRangesHoldTheirBounds) {
    // Builds a new host for each call, since the seed goes in through the host's options while the
    // Random functions are called without any host at hand.
    auto draw = [](uint64_t seed) {
        HeadlessHost::Options o;
        o.seed = seed;
        HeadlessHost host(o);
        std::vector<std::string> out;
        for (int i = 0; i < 200; ++i) {
            // The upper bound is left out for integers, so 4 cannot come up; for floats, below, it
            // is allowed.
            int v = Random::Range(0, 4);
            EXPECT_GE(v, 0);
            EXPECT_LT(v, 4);
            float f = Random::Range(1.0f, 8.0f);
            EXPECT_GE(f, 1.0f);
            EXPECT_LE(f, 8.0f);
            out.push_back(std::to_string(v) + "/" + std::to_string(f) + "/" + Random::NewKey().ToString());
        }
        // An empty range gives its lower bound.
        EXPECT_EQ(Random::Range(5, 5), 5);
        return out;
    };
    EXPECT_EQ(draw(7), draw(7));
    EXPECT_NE(draw(7), draw(8));

    HeadlessHost host;
    std::set<int> seen;
    // With five possible values, 1000 draws make a missing one practically impossible.
    for (int i = 0; i < 1000; ++i) seen.insert(Random::Range(-2, 3));
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
    EXPECT_EQ(Random::NewKey().ToString().size(), 36u);
}

TEST(Random, SecureSourceGivesValuesInRange) {
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
        int v = -1;
        ASSERT_TRUE(SecureRandom::Range(0, 36, &v));
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 36);
        seen.insert(v);
    }
    // 500 draws should meet nearly all 36 values; asking for more than 20 leaves ample room for
    // chance.
    EXPECT_GT(seen.size(), 20u);
}
