#include <gtest/gtest.h>

#include <functional>

#include "hosts/headless/CareerRunner.h"

using namespace vex;

namespace {

// The first career from seed 1 on that ends as asked; the bots' luck decides which seed that is.
CareerRunner::Report FirstCareer(const std::function<bool(const CareerRunner::Report&)>& wanted) {
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        CareerRunner::Report r = CareerRunner::Run(seed);
        EXPECT_TRUE(r.broken.empty()) << "seed " << seed << ": " << (r.broken.empty() ? "" : r.broken.front());
        EXPECT_NE(r.result, "stuck") << "seed " << seed;
        if (wanted(r)) return r;
    }
    ADD_FAILURE() << "no career of 400 ended as asked";
    return {};
}

}  // namespace

// Through the menu, the league panel and five matches as a person plays them, to the victory.
TEST(Career, FiveRoundsPassedEndInATrophy) {
    const CareerRunner::Report r = FirstCareer([](const CareerRunner::Report& c) { return c.result == "won"; });
    ASSERT_EQ(r.rounds.size(), 5u);
    const int needed[5] = {3, 3, 2, 2, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.rounds[i].round, i);
        EXPECT_TRUE(r.rounds[i].passed);
        EXPECT_LE(r.rounds[i].place, needed[i]);
    }
    EXPECT_EQ(r.trophies, 1);
    EXPECT_EQ(r.energy, 15 - 5);
}

TEST(Career, ALeagueLostInItsSecondRoundStopsThereWithoutATrophy) {
    const CareerRunner::Report r =
        FirstCareer([](const CareerRunner::Report& c) { return c.result == "lost" && c.rounds.size() == 2; });
    ASSERT_EQ(r.rounds.size(), 2u);
    EXPECT_TRUE(r.rounds[0].passed);
    EXPECT_FALSE(r.rounds[1].passed);
    EXPECT_EQ(r.rounds[1].place, 4);  // third place still passes round 1
    EXPECT_EQ(r.trophies, 0);
    EXPECT_EQ(r.energy, 15 - 2);
}
