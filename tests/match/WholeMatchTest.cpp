/*
 * Plays whole matches for two, three and four seats with eight seeds each, then compares the
 * reported ranking with points recounted from the hands left over. The assertions on the end and
 * on the ranking's size come first because the later steps index into it.
 */
#include <gtest/gtest.h>

#include <set>

#include "cards/GameplayManager.h"
#include "hosts/headless/MatchRunner.h"

using namespace vex;

namespace {
// An empty hand gives 0. An unreadable id is recorded as a failure, but the count goes on.
int HandPoints(const std::vector<std::string>& hand) {
    int sum = 0;
    for (const std::string& id : hand) {
        int v = 0, c = 0;
        EXPECT_TRUE(GameplayManager::ReadCardId(id, v, c)) << id;
        sum += v;
    }
    return sum;
}
}  // namespace

TEST(WholeMatch, TheEndPanelRanksEverySeatByThePointsLeftInItsHand) {
    for (int seats : {2, 3, 4})
        for (uint64_t seed = 100; seed < 108; ++seed) {
            SCOPED_TRACE("seats " + std::to_string(seats) + ", seed " + std::to_string(seed));
            const MatchRunner::Report r = MatchRunner::Run(seats, seed);
            ASSERT_TRUE(r.ended);
            EXPECT_TRUE(r.broken.empty()) << r.broken.front();
            ASSERT_EQ(static_cast<int>(r.ranking.size()), seats);
            std::set<int> seen;
            for (size_t i = 0; i < r.ranking.size(); ++i) {
                const MatchRunner::Rank& rank = r.ranking[i];
                seen.insert(rank.seat);
                EXPECT_EQ(rank.place, static_cast<int>(i) + 1);
                EXPECT_EQ(rank.name, GameplayManager::SeatName(rank.seat));
                EXPECT_EQ(rank.points, HandPoints(rank.hand)) << rank.name;
                if (i > 0) {
                    const MatchRunner::Rank& prev = r.ranking[i - 1];
                    // Fewer points rank first and the lower seat wins a tie: seats 2, 0, 3 with 0,
                    // 4, 4 points pass, while 2, 3, 0 would fail.
                    EXPECT_TRUE(prev.points < rank.points || (prev.points == rank.points && prev.seat < rank.seat))
                        << prev.name << " " << prev.points << " before " << rank.name << " " << rank.points;
                }
            }
            // With as many entries as seats, an equal number of distinct seats means none is
            // ranked twice.
            EXPECT_EQ(static_cast<int>(seen.size()), seats);
            // The match ends at the first turn change that finds an empty hand.
            EXPECT_TRUE(r.ranking.front().hand.empty());
            EXPECT_EQ(r.ranking.front().points, 0);
            EXPECT_GT(r.presses, 0);
        }
}
