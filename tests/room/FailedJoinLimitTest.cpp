// Walking room codes: an address whose join-random requests keep finding no room is refused for a while.
#include <gtest/gtest.h>

#include "room/CoreHarness.h"

namespace vex::test {
namespace {

const Json kLobby = Json::array({"k"});

server::ServerSettings Limit(std::size_t failures, double window) {
    server::ServerSettings s;
    s.maxFailedJoinsPerAddress = failures;
    s.failedJoinWindowSeconds = window;
    return s;
}

// The code of the join-random answer, "" when the connection joined.
std::string TryJoin(CoreHarness& h, const std::string& value) {
    const ConnId id = h.JoinRandom({{"k", value}}, 2);
    const Json* failed = h.Last(id, "joinRandomFailed");
    return failed ? failed->value("code", "") : "";
}

TEST(FailedJoinLimit, AnAddressThatKeepsMissingIsRefusedUntilTheWindowMoves) {
    CoreHarness h(Limit(3, 60));
    h.peer = "203.0.113.7";
    h.Create(2, {{"k", "right"}}, kLobby);
    for (const char* guess : {"a", "b", "c"}) EXPECT_EQ(TryJoin(h, guess), "noMatch") << guess;
    // The fourth try is refused without a search, even with the right code, and says when to come back.
    const ConnId refused = h.JoinRandom({{"k", "right"}}, 2);
    const Json* answer = h.Last(refused, "joinRandomFailed");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->value("code", ""), "tooManyFailedJoins");
    EXPECT_NE(answer->value("msg", "").find("try again in 60 seconds"), std::string::npos) << answer->dump();

    // Other addresses are not held up.
    h.peer = "198.51.100.1";
    EXPECT_EQ(TryJoin(h, "d"), "noMatch");

    // Refusals did not count: once the first failure is a window old, one more try is allowed.
    h.peer = "203.0.113.7";
    h.now += 59.5;
    EXPECT_EQ(TryJoin(h, "right"), "tooManyFailedJoins");
    h.now += 0.5;
    EXPECT_EQ(TryJoin(h, "right"), "");
}

TEST(FailedJoinLimit, JoinsThatFindARoomAndConnectionsWithoutAnAddressAreNeverLimited) {
    CoreHarness h(Limit(2, 60));
    h.peer = "203.0.113.7";
    for (int i = 0; i < 5; ++i) {
        h.Create(2, {{"k", "room" + std::to_string(i)}}, kLobby);
        EXPECT_EQ(TryJoin(h, "room" + std::to_string(i)), "") << i;
    }
    h.peer.clear();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TryJoin(h, "none"), "noMatch") << i;

    CoreHarness off(Limit(0, 60));
    off.peer = "203.0.113.7";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TryJoin(off, "none"), "noMatch") << i;
}

}  // namespace
}  // namespace vex::test
