// Join-random matching, serial order, master client, cleanup on leave.
#include <gtest/gtest.h>

#include "room/CoreHarness.h"

namespace vex::test {
namespace {

const Json kKey = {{"VexoluneTypeGame2SizeRoom4", "VexoluneTypeGame2SizeRoom4"}};
const Json kLobby = Json::array({"VexoluneTypeGame2SizeRoom4"});

// The first fields describe the room that exists, the want fields what the joiner asks for. A case
// normally changes one thing against the matching one, so a failure points at a single rule.
struct MatchCase {
    const char* what;
    Json roomProps;
    Json roomLobby;
    int roomMax;
    std::string roomGame;
    int othersInRoom;  // players already there besides the creator
    bool closed;
    Json wantProps;
    // 0 asks for any size; any other value must equal the room's size exactly, so asking for 3
    // does not find a room for 4.
    int wantMax;
    std::string wantGame;
    bool joins;
};

// Values must agree in type as well as in amount, so 1 does not find 1.0, and text is compared
// with its letter case. A property the room has but does not list for the lobby counts as absent.
TEST(RoomMatching, JoinRandomFollowsTheMatchingRules) {
    const MatchCase cases[] = {
        {"same key and size", kKey, kLobby, 4, "1.2", 0, false, kKey, 4, "1.2", true},
        {"any size asked", kKey, kLobby, 4, "1.2", 0, false, kKey, 0, "1.2", true},
        {"no properties asked", kKey, kLobby, 4, "1.2", 0, false, Json::object(), 4, "1.2", true},
        {"other size", kKey, kLobby, 4, "1.2", 0, false, kKey, 3, "1.2", false},
        {"other value", kKey, kLobby, 4, "1.2", 0, false, {{"VexoluneTypeGame2SizeRoom4", "x"}}, 4, "1.2", false},
        {"other name",
         kKey,
         kLobby,
         4,
         "1.2",
         0,
         false,
         {{"VexoluneTypeGame3SizeRoom4", "VexoluneTypeGame2SizeRoom4"}},
         4,
         "1.2",
         false},
        {"property not listed for the lobby", kKey, Json::array(), 4, "1.2", 0, false, kKey, 4, "1.2", false},
        {"letter case differs",
         kKey,
         kLobby,
         4,
         "1.2",
         0,
         false,
         {{"VexoluneTypeGame2SizeRoom4", "vexoluneTypeGame2SizeRoom4"}},
         4,
         "1.2",
         false},
        {"int does not match float", {{"k", 1}}, Json::array({"k"}), 4, "1.2", 0, false, {{"k", 1.0}}, 4, "1.2", false},
        {"int matches int", {{"k", 1}}, Json::array({"k"}), 4, "1.2", 0, false, {{"k", 1}}, 4, "1.2", true},
        {"other game version", kKey, kLobby, 4, "1.2", 0, false, kKey, 4, "1.3", false},
        {"closed room", kKey, kLobby, 4, "1.2", 0, true, kKey, 4, "1.2", false},
        {"full room", kKey, kLobby, 2, "1.2", 1, false, kKey, 2, "1.2", false},
        {"one seat left", kKey, kLobby, 3, "1.2", 1, false, kKey, 3, "1.2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CoreHarness h;
        const ConnId creator = h.Create(c.roomMax, c.roomProps, c.roomLobby, c.roomGame);
        // Both sides would be "" if the create and the join had failed, and the comparison further
        // down would pass. This rules that out.
        ASSERT_FALSE(h.RoomOf(creator).empty());
        // The other players ask for no properties and any size, so they get in whatever the case's
        // room looks like. With a size of 2 and one of them the room is full; with a size of 3 one
        // seat is left.
        for (int i = 0; i < c.othersInRoom; ++i)
            ASSERT_EQ(h.RoomOf(h.JoinRandom(Json::object(), 0, c.roomGame)), h.RoomOf(creator));
        // Has to come after the others have joined, since a closed room takes nobody.
        if (c.closed) h.Send(creator, Json{{"t", "setOpen"}, {"open", false}});
        const ConnId joiner = h.JoinRandom(c.wantProps, c.wantMax, c.wantGame);
        if (c.joins) {
            EXPECT_EQ(h.RoomOf(joiner), h.RoomOf(creator));
        } else {
            EXPECT_EQ(h.RoomOf(joiner), "");
            // A failed search must be answered and not just leave the joiner without a room, or
            // the client would wait for nothing.
            ASSERT_NE(h.Last(joiner, "joinRandomFailed"), nullptr);
            EXPECT_EQ(h.Last(joiner, "joinRandomFailed")->value("code", ""), "noMatch");
        }
    }
}

// Expected properties match a room when they are any subset of the pairs its lobby lists.
TEST(RoomMatching, AnySubsetOfTheLobbyPairsMatches) {
    // All four are set on the room, but only mode and seats are also in the lobby list. speed and
    // hidden are there to show that asking for an unlisted property fails even with the right
    // value.
    const Json props = {{"mode", "cards"}, {"seats", 4}, {"speed", 1.5}, {"hidden", "x"}};
    const Json lobby = Json::array({"mode", "seats", "mode", "absent"});  // a name twice, one not set
    struct Case {
        const char* what;
        Json want;
        int max;
        bool joins;
    } cases[] = {
        {"nothing asked", Json::object(), 0, true},
        {"one pair", {{"seats", 4}}, 4, true},
        {"every pair", {{"seats", 4}, {"mode", "cards"}}, 0, true},
        {"a pair not listed", {{"speed", 1.5}}, 0, false},
        {"listed and unlisted", {{"mode", "cards"}, {"hidden", "x"}}, 0, false},
        {"a listed name the room does not set", {{"absent", 1}}, 0, false},
        {"one pair wrong", {{"mode", "cards"}, {"seats", 3}}, 0, false},
        {"float for an int", {{"seats", 4.0}}, 0, false},
        {"other size", {{"seats", 4}}, 3, false},
    };
    // Every pair asked for has to match. With mode right and seats 3 instead of 4 the search
    // fails, and so it does when a right mode comes with the unlisted hidden.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CoreHarness h;
        const ConnId creator = h.Create(4, props, lobby);
        ASSERT_FALSE(h.RoomOf(creator).empty());
        const ConnId joiner = h.JoinRandom(c.want, c.max);
        // An empty name is expected for a miss. The assertion on the creator above keeps it
        // distinct from a hit.
        EXPECT_EQ(h.RoomOf(joiner), c.joins ? h.RoomOf(creator) : "");
    }
}

// The number of subsets doubles with each name, 8 for three names and 16 for four, so the number
// of names has to be bounded. The create here sets no properties at all: the names count even when
// the room has no value for them.
TEST(RoomMatching, LobbyNamesAreCappedForTheIndex) {
    server::ServerSettings s;
    Json lobby = Json::array();
    // Runs one past the cap, so exactly one name is too many.
    for (std::size_t i = 0; i <= s.maxLobbyNames; ++i) lobby.push_back("n" + std::to_string(i));
    CoreHarness h(s);
    const ConnId a = h.Hello();
    h.Send(a, Json{{"t", "create"}, {"max", 4}, {"lobby", lobby}});
    EXPECT_EQ(h.RoomOf(a), "");
    ASSERT_NE(h.Last(a, "createFailed"), nullptr);
    EXPECT_EQ(h.Last(a, "createFailed")->value("code", ""), "limit");
}

// Three equal rooms with one free seat each, so only their age can decide. Filling one room before
// the next brings players together instead of leaving each creator with a half-empty room.
TEST(RoomMatching, SerialMatchingFillsTheOldestRoomFirst) {
    CoreHarness h;
    const ConnId a = h.Create(2, kKey, kLobby);
    const ConnId b = h.Create(2, kKey, kLobby);
    const ConnId c = h.Create(2, kKey, kLobby);
    EXPECT_EQ(h.RoomOf(h.JoinRandom(kKey, 2)), h.RoomOf(a));
    EXPECT_EQ(h.RoomOf(h.JoinRandom(kKey, 2)), h.RoomOf(b));
    // Reopening seats: a player leaving the oldest room makes it the first choice again.
    h.Send(a, Json{{"t", "leave"}});
    EXPECT_EQ(h.RoomOf(h.JoinRandom(kKey, 2)), h.RoomOf(a));
    // The oldest room is full again and so is b's, which leaves c. The join after it finds all
    // three full and gets no room.
    EXPECT_EQ(h.RoomOf(h.JoinRandom(kKey, 2)), h.RoomOf(c));
    EXPECT_EQ(h.RoomOf(h.JoinRandom(kKey, 2)), "");
}

TEST(RoomMatching, CreatorIsMasterAndActorsFollowJoinOrder) {
    CoreHarness h;
    const ConnId a = h.Create(4, kKey, kLobby);
    const ConnId b = h.JoinRandom(kKey, 4);
    const ConnId c = h.JoinRandom(kKey, 4);
    EXPECT_EQ(h.ActorOf(a), 1);
    EXPECT_EQ(h.ActorOf(b), 2);
    EXPECT_EQ(h.ActorOf(c), 3);
    // The joined reply gives a newcomer the whole state of the room at once, its own number
    // included in players.
    const Json* joined = h.Last(c, "joined");
    EXPECT_EQ((*joined)["master"], 1);
    EXPECT_EQ((*joined)["players"], Json::array({1, 2, 3}));
    EXPECT_EQ((*joined)["max"], 4);
    EXPECT_EQ((*joined)["props"], kKey);
    // The creator is told of both later players, in order. The last check shows that a joiner gets
    // no playerJoined about itself, which would count it twice.
    ASSERT_EQ(h.OfType(a, "playerJoined").size(), 2u);
    EXPECT_EQ(h.OfType(a, "playerJoined")[1]["actor"], 3);
    EXPECT_TRUE(h.OfType(c, "playerJoined").empty());
}

TEST(RoomMatching, MasterLeavingPassesToTheLowestRemainingActor) {
    CoreHarness h;
    const ConnId a = h.Create(4, kKey, kLobby);
    const ConnId b = h.JoinRandom(kKey, 4);
    const ConnId c = h.JoinRandom(kKey, 4);
    const ConnId d = h.JoinRandom(kKey, 4);
    // Actor 2 goes first so that the numbers have a gap: the next master must be the lowest one
    // present, 3, and not simply the old master's number plus one.
    h.Send(b, Json{{"t", "leave"}});  // not the master: master stays 1
    ASSERT_NE(h.Last(c, "playerLeft"), nullptr);
    EXPECT_EQ((*h.Last(c, "playerLeft"))["master"], 1);
    h.core.Disconnect(a, h.now);  // the master drops: actor 3 is the lowest left
    // Everyone who stays must hear of the same new master, since the clients direct their play by
    // it. A dropped connection is reported just like a leave.
    for (ConnId id : {c, d}) {
        const Json* left = h.Last(id, "playerLeft");
        ASSERT_NE(left, nullptr);
        EXPECT_EQ((*left)["actor"], 1);
        EXPECT_EQ((*left)["master"], 3);
    }
    // The new master receives master-client calls.
    h.Rpc(d, 5, "CallMasterClient_NextTurn", net::RpcTarget::MasterClient, Json::array({1}));
    // Sent by d, which is not the master, so the call has to go to c alone. If the core still held
    // the old master, nobody would get it.
    EXPECT_EQ(h.RpcNames(c), std::vector<std::string>{"CallMasterClient_NextTurn"});
    EXPECT_TRUE(h.RpcNames(d).empty());
}

TEST(RoomMatching, EmptyRoomIsRemovedWithItsBuffer) {
    CoreHarness h;
    const ConnId a = h.Create(2, kKey, kLobby);
    // Leaves something in the room's buffer, so the room is removed while it still holds a call
    // for later joiners.
    h.Rpc(a, 5, "SyncDataBeforePlayGameForMasterClient", net::RpcTarget::AllViaServerBuffered, Json::array({4445}));
    EXPECT_EQ(h.core.Stats().rooms, 1u);
    h.core.Disconnect(a, h.now);
    EXPECT_EQ(h.core.Stats().rooms, 0u);
    // Asks for the same key and size. The room must be gone from matching as well as from the
    // count, or b would be seated in a room without players.
    const ConnId b = h.JoinRandom(kKey, 2);
    EXPECT_EQ(h.RoomOf(b), "");
}

}  // namespace
}  // namespace vex::test
