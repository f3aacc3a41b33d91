// Whole online matches in one process with the referee beside the room core: the referee, which
// follows only the calls, ends on the table every client ends on, and no honest call is refused.
#include <gtest/gtest.h>

#include <string>

#include "cards/GameplayManager.h"
#include "cards/TableDigest.h"
#include "hosts/headless/OnlineClient.h"
#include "hosts/headless/OnlineMatchRunner.h"
#include "hosts/headless/TamperDriver.h"
#include "rules/Rules.h"
#include "server/core/InProcessRoomServer.h"
#include "server/referee/TableReferee.h"

namespace {

using vex::OnlineMatchRunner;

struct Agreement {
    int seats;
    std::uint64_t seed;
};

class RefereeAgreement : public ::testing::TestWithParam<Agreement> {};

TEST_P(RefereeAgreement, TheRefereesFinalStateIsEveryClientsTable) {
    const Agreement a = GetParam();
    vex::server::TableReferee referee;  // outlives the runner's core, which reports rooms closing to it
    OnlineMatchRunner::Options o;
    o.seats = a.seats;
    o.seed = a.seed;
    o.frameJitter = true;
    OnlineMatchRunner runner(o);
    runner.server().Core().SetReferee(&referee);
    const OnlineMatchRunner::Report report = runner.Run();
    ASSERT_TRUE(report.ended) << ::testing::PrintToString(report.broken);
    EXPECT_TRUE(report.tablesEqual) << ::testing::PrintToString(report.broken);
    EXPECT_EQ(runner.server().Core().Stats().refereeRefused, 0u);

    const auto rooms = referee.DealtRooms();
    ASSERT_EQ(rooms.size(), 1u);
    const vex::rules::TableState* state = referee.StateOf(rooms[0]);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->phase, vex::rules::Phase::Ended);
    const std::string text = vex::rules::Rules::Text(*state);
    for (int i = 0; i < runner.clientCount(); ++i) {
        runner.client(i).host().engine().MakeCurrent();
        const std::string digest = vex::TableDigest::Text(runner.client(i).table());
        EXPECT_EQ(digest.substr(0, text.size()), text) << "client " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(SeededMatches, RefereeAgreement,
                         ::testing::Values(Agreement{2, 3}, Agreement{2, 11}, Agreement{3, 5}, Agreement{3, 8},
                                           Agreement{4, 1}, Agreement{4, 9}));

}  // namespace

namespace {

// One client of four sends the illegal calls of a tampered client at random moments beside its
// honest play: with the referee, none of them reaches a table and the match ends as always.
TEST(RefereeTamper, ATamperedClientsIllegalCallsReachNoTable) {
    for (std::uint64_t seed : {2u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        vex::server::TableReferee referee;
        OnlineMatchRunner::Options o;
        o.seats = 4;
        o.seed = seed;
        vex::TamperDriver tamper(seed);
        o.afterFrame = [&tamper](OnlineMatchRunner& r) {
            if (r.started(3)) tamper.Frame(r.client(3));
        };
        OnlineMatchRunner runner(o);
        runner.server().Core().SetReferee(&referee);
        const OnlineMatchRunner::Report report = runner.Run();
        EXPECT_TRUE(report.ended) << ::testing::PrintToString(report.broken);
        EXPECT_TRUE(report.tablesEqual) << ::testing::PrintToString(report.broken);
        EXPECT_TRUE(report.broken.empty()) << ::testing::PrintToString(report.broken);
        EXPECT_GT(tamper.total(), 5);
        EXPECT_EQ(runner.server().Core().Stats().refereeRefused, static_cast<std::uint64_t>(tamper.total()));
    }
}

}  // namespace
