// Join-or-create: a join-random that carries the room to make when none fits, answered in one step
// of the server's order, alone and with a shared lobby that lists the new room in the same step.
#include <gtest/gtest.h>

#include <map>

#include "room/CoreHarness.h"

namespace vex::test {
namespace {

const Json kProps = {{"mode", "m4"}};
const Json kLobby = Json::array({"mode"});

Json JoinOrCreate(int max = 4) {
    return Json{{"t", "joinRandom"},
                {"props", kProps},
                {"max", max},
                {"create", Json{{"max", max}, {"props", kProps}, {"lobby", kLobby}}}};
}

// How many rooms hold each number of players, by the rooms the connections joined.
std::map<std::size_t, int> RoomSizes(CoreHarness& h, const std::vector<ConnId>& conns) {
    std::map<std::string, std::size_t> rooms;
    for (const ConnId id : conns) ++rooms[h.RoomOf(id)];
    std::map<std::size_t, int> sizes;
    for (const auto& [name, players] : rooms) {
        EXPECT_FALSE(name.empty());
        ++sizes[players];
    }
    return sizes;
}

TEST(JoinOrCreate, FiftyArrivingAtOneInstantFillRoomsOfFour) {
    CoreHarness h;
    std::vector<ConnId> players;
    for (int i = 0; i < 50; ++i) players.push_back(h.Hello());
    for (const ConnId id : players) h.Send(id, JoinOrCreate());  // one after the other, no frame between
    EXPECT_EQ(RoomSizes(h, players), (std::map<std::size_t, int>{{4, 12}, {2, 1}}));
    for (const ConnId id : players) EXPECT_EQ(h.Last(id, "joinRandomFailed"), nullptr);
    // The joiners of a room are actors 1 to 4 in arrival order; the first made it and is master.
    EXPECT_EQ(h.ActorOf(players[4]), 1);
    EXPECT_EQ(h.Last(players[7], "joined")->value("master", 0), 1);
}

// Only joins by code are limited: a join-or-create from a crowded address is always answered, and
// never finds a room made by create (a private room), so it cannot walk codes.
TEST(JoinOrCreate, NeitherLimitedByFailedJoinsNorFindsRoomsMadeByCreate) {
    server::ServerSettings s;
    s.maxFailedJoinsPerAddress = 2;
    CoreHarness h(s);
    h.peer = "203.0.113.7";
    const ConnId privateRoom = h.Create(4, kProps, kLobby);
    std::vector<ConnId> players;
    for (int i = 0; i < 8; ++i) {
        players.push_back(h.Hello());
        h.Send(players.back(), JoinOrCreate());
    }
    EXPECT_EQ(RoomSizes(h, players), (std::map<std::size_t, int>{{4, 2}}));
    for (const ConnId id : players) EXPECT_NE(h.RoomOf(id), h.RoomOf(privateRoom));
    // Two joins by code that miss use up the address's tries; join-or-creates still go on.
    for (const char* guess : {"a", "b"}) h.JoinRandom({{"mode", guess}}, 4);
    const ConnId walker = h.JoinRandom(kProps, 4);
    EXPECT_EQ(h.Last(walker, "joinRandomFailed")->value("code", ""), "tooManyFailedJoins");
    const ConnId late = h.Hello();
    h.Send(late, JoinOrCreate());
    EXPECT_FALSE(h.RoomOf(late).empty());
    // And a plain join-random never lands in a join-or-create's room.
    h.peer.clear();
    const ConnId plain = h.JoinRandom(kProps, 4);
    EXPECT_EQ(h.RoomOf(plain), h.RoomOf(privateRoom));
}

TEST(JoinOrCreate, ARefusedRoomIsACreateFailedWithItsCode) {
    server::ServerSettings s;
    s.maxRooms = 1;
    CoreHarness h(s);
    const struct {
        const char* what;
        Json create;
        const char* code;
    } cases[] = {
        {"not a map", Json::array({4}), "malformed"},
        {"bad size", Json{{"max", "four"}}, "malformed"},
        {"too many lobby names", Json{{"max", 4}, {"lobby", Json::array({"a", "b", "c", "d", "e"})}}, "limit"},
        {"room cap", Json{{"max", 4}, {"props", {{"other", "x"}}}, {"lobby", Json::array({"other"})}}, "serverFull"},
    };
    h.Create(4, {{"full", "yes"}}, Json::array());  // the one room the cap allows
    for (const auto& c : cases) {
        const ConnId id = h.Hello();
        h.Send(id, Json{{"t", "joinRandom"}, {"props", {{"other", "x"}}}, {"create", c.create}});
        const Json* failed = h.Last(id, "createFailed");
        ASSERT_NE(failed, nullptr) << c.what;
        EXPECT_EQ(failed->value("code", ""), c.code) << c.what;
        EXPECT_EQ(h.RoomOf(id), "") << c.what;
    }
}

// A room of the request open again while a younger one waits with a lone player: that player (and
// only that one, only once) is told to rejoin; never toward a younger room.
TEST(JoinOrCreate, ALoneWaiterIsToldOfAnOlderOpenRoomOnce) {
    CoreHarness h;
    std::vector<ConnId> players;
    for (int i = 0; i < 6; ++i) {
        players.push_back(h.Hello());
        h.Send(players.back(), JoinOrCreate());
    }
    // Rooms: A full, B with two.
    const std::string a = h.RoomOf(players[0]);
    h.Send(players[5], Json{{"t", "leave"}});  // B waits alone now, A is full: nothing to heal
    for (const ConnId id : players) EXPECT_TRUE(h.OfType(id, "rejoin").empty());
    h.Send(players[3], Json{{"t", "leave"}});  // A open again: B's lone player is told
    const auto told = h.OfType(players[4], "rejoin");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].value("room", ""), a);
    h.Send(players[0], Json{{"t", "leave"}});
    EXPECT_EQ(h.OfType(players[4], "rejoin").size(), 1u);
    for (const ConnId id : {players[1], players[2]}) EXPECT_TRUE(h.OfType(id, "rejoin").empty());
    // It leaves and asks again: the older room takes it, its own is gone.
    h.Send(players[4], Json{{"t", "leave"}});
    h.Send(players[4], JoinOrCreate());
    EXPECT_EQ(h.RoomOf(players[4]), a);
    EXPECT_EQ(h.core.Stats().rooms, 1u);
}

// A lobby as the cluster keeps it, in memory: rooms by request key, oldest first; the seats held
// for movers; SearchOrList lists the new room when nothing older fits.
struct FakeClusterLobby : server::LobbyHooks {
    struct Asked {
        ConnId conn;
        std::uint64_t search;
        std::string key;
        server::LobbyRoom created;
        bool orList;
    };
    void RoomListed(const server::LobbyRoom& room) override { listed[room.name] = room; }
    void RoomUnlisted(const std::string& name) override { listed.erase(name); }
    bool Search(ConnId conn, std::uint64_t search, const std::string& key) override {
        asked.push_back({conn, search, key, {}, false});
        return reachable;
    }
    bool CheckTicket(ConnId, std::uint64_t, const std::string&) override { return false; }
    bool SearchOlder(ConnId conn, std::uint64_t search, const std::string& key, const std::string& name) override {
        older.push_back({conn, search, key, {}, false});
        olderThan.push_back(name);
        return reachable;
    }
    std::vector<Asked> older;
    std::vector<std::string> olderThan;
    bool SearchOrList(ConnId conn, std::uint64_t search, const std::string& key,
                      const server::LobbyRoom& created) override {
        asked.push_back({conn, search, key, created, true});
        return reachable;
    }
    std::map<std::string, server::LobbyRoom> listed;
    std::vector<Asked> asked;
    bool reachable = true;
};

struct ClusterCore : CoreHarness {
    ClusterCore() { core.SetLobby(&lobby); }
    void Answer(const FakeClusterLobby::Asked& a, server::LobbyAnswer answer) {
        core.SearchDone(a.conn, a.search, answer, now);
    }
    server::LobbyAnswer Local(const std::string& room) {
        return {server::LobbyAnswer::Kind::Local, room, {}, {}, false};
    }
    FakeClusterLobby lobby;
};

TEST(JoinOrCreate, InAClusterTheNewRoomWaitsForTheLobbyToListIt) {
    ClusterCore h;
    const ConnId first = h.Hello();
    h.Send(first, JoinOrCreate());
    ASSERT_EQ(h.lobby.asked.size(), 1u);
    const auto a = h.lobby.asked[0];
    ASSERT_TRUE(a.orList);
    EXPECT_EQ(a.created.freeSeats, 3);  // listed with the asker's seat taken
    EXPECT_NE(std::find(a.created.keys.begin(), a.created.keys.end(), a.key), a.created.keys.end());
    EXPECT_EQ(h.RoomOf(first), "");
    EXPECT_TRUE(h.lobby.listed.empty());  // unlisted while the lobby decides

    // Listed by the lobby: the asker is seated in it.
    h.lobby.listed[a.created.name] = a.created;
    h.Answer(a, h.Local(a.created.name));
    EXPECT_EQ(h.RoomOf(first), a.created.name);
    const std::string room = a.created.name;

    // The lobby knows an older room (here, this server's): the new one is dropped, the asker joins it.
    const ConnId second = h.Hello();
    h.Send(second, JoinOrCreate());
    const auto b = h.lobby.asked.back();
    h.Answer(b, h.Local(room));
    EXPECT_EQ(h.RoomOf(second), room);
    EXPECT_EQ(h.core.Stats().rooms, 1u);

    // Elsewhere: a move, and the new room is dropped.
    const ConnId mover = h.Hello();
    h.Send(mover, JoinOrCreate());
    h.Answer(h.lobby.asked.back(), {server::LobbyAnswer::Kind::Move, {}, "ws://10.0.0.2:8080/ws", "ab", false});
    EXPECT_EQ(h.Last(mover, "move")->value("ticket", ""), "ab");
    EXPECT_EQ(h.core.Stats().rooms, 1u);

    // Its asker gone before the answer: the room the lobby listed for it leaves the lobby.
    const ConnId gone = h.Hello();
    h.Send(gone, JoinOrCreate());
    const auto g = h.lobby.asked.back();
    h.lobby.listed[g.created.name] = g.created;
    h.core.Disconnect(gone, h.now);
    h.Answer(g, h.Local(g.created.name));
    EXPECT_EQ(h.lobby.listed.count(g.created.name), 0u);
    EXPECT_EQ(h.core.Stats().rooms, 1u);

    // The lobby away: this server decides at once.
    h.lobby.reachable = false;
    const ConnId local = h.Hello();
    h.Send(local, JoinOrCreate());
    EXPECT_EQ(h.RoomOf(local), room);
}

// Across the servers: a room that has waited alone a while asks the lobby for an older room of its
// request; when one is found elsewhere its player is told to rejoin there, with the seat's ticket.
TEST(JoinOrCreate, ARoomWaitingAloneAsksTheLobbyForAnOlderOneElsewhere) {
    ClusterCore h;
    const ConnId lone = h.Hello();
    h.Send(lone, JoinOrCreate());
    const auto a = h.lobby.asked.back();
    h.Answer(a, h.Local(a.created.name));
    const ConnId pairHost = h.Hello();
    h.Send(pairHost, Json{{"t", "joinRandom"},
                          {"props", {{"mode", "m2"}}},
                          {"max", 2},
                          {"create", Json{{"max", 3}, {"props", {{"mode", "m2"}}}, {"lobby", kLobby}}}});
    h.Answer(h.lobby.asked.back(), h.Local(h.lobby.asked.back().created.name));
    const ConnId pairGuest = h.Hello();
    h.Send(pairGuest, Json{{"t", "joinRandom"},
                           {"props", {{"mode", "m2"}}},
                           {"max", 2},
                           {"create", Json{{"max", 3}, {"props", {{"mode", "m2"}}}, {"lobby", kLobby}}}});
    h.Answer(h.lobby.asked.back(), h.Local(h.RoomOf(pairHost)));
    ASSERT_EQ(h.RoomOf(pairGuest), h.RoomOf(pairHost));

    h.now += 1;
    h.core.Tick(h.now);
    EXPECT_TRUE(h.lobby.older.empty());  // alone for a moment only: still filling by itself
    h.now += 2;
    h.core.Tick(h.now);
    ASSERT_EQ(h.lobby.older.size(), 1u);  // the room of two is not asked for
    EXPECT_EQ(h.lobby.older[0].conn, lone);
    EXPECT_EQ(h.lobby.older[0].key, a.key);  // the request the room answers whole
    EXPECT_EQ(h.lobby.olderThan[0], a.created.name);
    h.Answer(h.lobby.older[0], {server::LobbyAnswer::Kind::Nothing, {}, {}, {}, true});
    EXPECT_TRUE(h.OfType(lone, "rejoin").empty());

    // Asked again later; a room elsewhere this time: a rejoin with the seat's address and ticket, once.
    h.now += 2;
    h.core.Tick(h.now);
    ASSERT_EQ(h.lobby.older.size(), 2u);
    h.Answer(h.lobby.older[1], {server::LobbyAnswer::Kind::Move, {}, "ws://10.0.0.2:8080/ws", "cd", false});
    const auto told = h.OfType(lone, "rejoin");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].value("url", ""), "ws://10.0.0.2:8080/ws");
    EXPECT_EQ(told[0].value("ticket", ""), "cd");
    h.now += 2;
    h.core.Tick(h.now);
    EXPECT_EQ(h.lobby.older.size(), 2u);
    // The search for an older room, still unanswered, does not hold up the player's own next request.
    const ConnId other = h.Hello();
    h.Send(other, Json{{"t", "joinRandom"},
                       {"props", {{"mode", "m3"}}},
                       {"max", 3},
                       {"create", Json{{"max", 3}, {"props", {{"mode", "m3"}}}, {"lobby", kLobby}}}});
    h.Answer(h.lobby.asked.back(), h.Local(h.lobby.asked.back().created.name));
    h.now += 3;
    h.core.Tick(h.now);
    ASSERT_EQ(h.lobby.older.back().conn, other);
    h.Send(other, Json{{"t", "leave"}});
    h.Send(other, JoinOrCreate());
    EXPECT_EQ(h.Last(other, "joinRandomFailed"), nullptr);
    EXPECT_EQ(h.lobby.asked.back().conn, other);
}

// The lobby looked and found no seat that nobody holds: a plain join-random takes no room of this
// server in its place (its free seat may be held for a mover on the way).
TEST(JoinOrCreate, ASeatHeldForAMoverIsNotTakenByALocalJoin) {
    ClusterCore h;
    const ConnId owner = h.Create(2, kProps, kLobby);
    const ConnId local = h.JoinRandom(kProps, 2);
    h.Answer(h.lobby.asked.back(), {server::LobbyAnswer::Kind::Nothing, {}, {}, {}, true});
    EXPECT_EQ(h.Last(local, "joinRandomFailed")->value("code", ""), "noMatch");
    // A lobby that could not look leaves it to this server.
    const ConnId other = h.JoinRandom(kProps, 2);
    h.Answer(h.lobby.asked.back(), {server::LobbyAnswer::Kind::Nothing, {}, {}, {}, false});
    EXPECT_EQ(h.RoomOf(other), h.RoomOf(owner));
}

}  // namespace
}  // namespace vex::test
