// Several room servers with one lobby in Redis: moves between servers, their tickets, and the faults a
// cluster must survive (a server killed, Redis gone and back). Everything on loopback, bounded in time.
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/native/WebSocketTransport.h"
#include "platform/network/NetworkClient.h"
#include "platform/network/Protocol.h"
#include "server/tools/RedisProcess.h"
#include "support/ServerProcess.h"
#include "support/TestClient.h"

#include "cluster/ClusterHarness.h"

namespace vex::server::test {
namespace {

// Two servers race for the last seat of a room on a third: exactly one player gets a ticket, the other
// is told to look elsewhere and makes a room on its own server. The ticket holds only once, only there.
TEST(Cluster, LastSeatGoesToOneMoverAndTicketsAreSingleUse) {
    Cluster cluster(3);
    auto owner = Connected(cluster.Server(1).Port());
    const std::string room = Create(*owner, 2);
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 1; }));

    auto onA = Connected(cluster.Server(0).Port());
    auto onC = Connected(cluster.Server(2).Port());
    ASSERT_TRUE(onA->SendMessage(Json{{"t", msg::kJoinRandom}, {"props", kProps}}));
    ASSERT_TRUE(onC->SendMessage(Json{{"t", msg::kJoinRandom}, {"props", kProps}}));
    const Json a = ReadAnswer(*onA);
    const Json c = ReadAnswer(*onC);
    const bool aMoves = a["t"] == msg::kMove;
    ASSERT_NE(aMoves, c["t"] == msg::kMove) << a.dump() << " / " << c.dump();
    const Json& move = aMoves ? a : c;
    const Json& other = aMoves ? c : a;
    EXPECT_EQ(other["t"], msg::kJoinRandomFailed);
    EXPECT_EQ(PortOf(move["url"]), cluster.Server(1).Port());
    TestClient& loser = aMoves ? *onC : *onA;
    EXPECT_FALSE(Create(loser, 2).empty());

    std::unique_ptr<TestClient> mover;
    const Json seated = PresentTicket(cluster.Server(1).Port(), move["ticket"], mover);
    EXPECT_EQ(seated["t"], msg::kJoined);
    EXPECT_EQ(seated["room"], room);
    Json joined;
    EXPECT_TRUE(owner->WaitFor(msg::kPlayerJoined, joined));

    // Forged, reused, malformed, or presented where the seat is not: refused, and nobody is seated.
    ServerProcess alone(ServerProcess::Options{});
    const struct {
        const char* what;
        std::uint16_t port;
        std::string ticket;
    } refused[] = {
        {"reused", cluster.Server(1).Port(), move["ticket"]},
        {"forged", cluster.Server(1).Port(), "0123456789abcdef0123456789abcdef"},
        {"malformed", cluster.Server(1).Port(), "not a ticket"},
        {"no cluster", alone.Port(), move["ticket"]},
    };
    for (const auto& test : refused) {
        std::unique_ptr<TestClient> holder;
        const Json answer = PresentTicket(test.port, test.ticket, holder);
        EXPECT_EQ(answer["t"], msg::kJoinRandomFailed) << test.what;
        EXPECT_EQ(answer.value("code", ""), net::err::kBadTicket) << test.what << ": " << answer.dump();
    }

    // A ticket presented on a server other than the seat's is refused there and changes nothing in
    // the lobby: the room keeps its free seat and the held one, and the ticket still seats its holder.
    auto seeker = Connected(cluster.Server(1).Port());
    const Json toLoser = JoinRandom(*seeker);  // the loser's room is the open one now
    ASSERT_EQ(toLoser["t"], msg::kMove) << toLoser.dump();
    const std::vector<std::string> open = cluster.Keys("vex:room:*");
    ASSERT_EQ(open.size(), 1u);
    const std::string id = open[0].substr(std::string("vex:room:").size());
    const auto lobbyState = [&] {
        const auto free = cluster.Command({"HGET", open[0], "free"});
        const auto held = cluster.Command({"ZCARD", "vex:held:" + id});
        return std::string(free && free->str != nullptr ? free->str : "?") + "/" +
               std::to_string(held ? held->integer : -1);
    };
    EXPECT_EQ(lobbyState(), "1/1");
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::unique_ptr<TestClient> wrong;
        EXPECT_EQ(PresentTicket(cluster.Server(1).Port(), toLoser["ticket"], wrong).value("code", ""),
                  net::err::kBadTicket);
    }
    EXPECT_EQ(lobbyState(), "1/1");
    std::unique_ptr<TestClient> right;
    EXPECT_EQ(PresentTicket(PortOf(toLoser["url"]), toLoser["ticket"], right)["t"], msg::kJoined);
}

// Serial matching holds across servers: the oldest fitting room wins over a newer one on the same server.
TEST(Cluster, OldestRoomFirstAcrossServers) {
    Cluster cluster(2);
    auto older = Connected(cluster.Server(1).Port());
    const std::string first = Create(*older, 3);
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 1; }));
    ASSERT_TRUE(cluster.PastListings());
    auto newer = Connected(cluster.Server(0).Port());
    Create(*newer, 3);
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 2; }));

    auto seeker = Connected(cluster.Server(0).Port());
    const Json move = JoinRandom(*seeker);
    ASSERT_EQ(move["t"], msg::kMove) << move.dump();
    std::unique_ptr<TestClient> mover;
    EXPECT_EQ(PresentTicket(PortOf(move["url"]), move["ticket"], mover).value("room", ""), first);
    // That room has one seat left; the next seeker takes it, the one after gets the room on its server.
    auto second = Connected(cluster.Server(0).Port());
    EXPECT_EQ(JoinRandom(*second)["t"], msg::kMove);
    auto third = Connected(cluster.Server(0).Port());
    EXPECT_EQ(JoinRandom(*third)["t"], msg::kJoined);
}

// A server killed mid-match: its players lose the connection, its rooms leave the lobby within the
// expiry, and the other server's match goes on.
TEST(Cluster, KilledServerLeavesTheLobby) {
    Cluster cluster(2);
    auto hostA = Connected(cluster.Server(0).Port());
    Create(*hostA, 2);
    auto guestA = Connected(cluster.Server(0).Port());
    ASSERT_EQ(JoinRandom(*guestA)["t"], msg::kJoined);  // the room on its own server
    ASSERT_TRUE(RpcFlows(*hostA, *guestA));

    auto hostB = Connected(cluster.Server(1).Port());
    Create(*hostB, 3);
    auto guestB = Connected(cluster.Server(1).Port());
    ASSERT_EQ(JoinRandom(*guestB)["t"], msg::kJoined);
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 1; }));  // B's room, one seat left

    cluster.Server(1).Kill();
    EXPECT_TRUE(hostB->WaitForHangUp(2000ms));
    EXPECT_TRUE(guestB->WaitForHangUp(2000ms));
    const auto killed = std::chrono::steady_clock::now();
    EXPECT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 0 && cluster.Count("vex:server:*") == 1; },
                           std::chrono::seconds(kLobbyTtlSeconds + 2)));
    EXPECT_LE(std::chrono::steady_clock::now() - killed, std::chrono::seconds(kLobbyTtlSeconds + 1));

    EXPECT_TRUE(RpcFlows(*guestA, *hostA));
    auto seeker = Connected(cluster.Server(0).Port());
    EXPECT_EQ(JoinRandom(*seeker)["t"], msg::kJoinRandomFailed);  // nobody is sent to the dead server
}

// Redis stopped and started again: matches go on, join-random stays on the server meanwhile, and the
// servers list their rooms again once it is back.
TEST(Cluster, RedisGoneAndBack) {
    Cluster cluster(2);
    auto hostB = Connected(cluster.Server(1).Port());
    const std::string roomB = Create(*hostB, 3);
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 1; }));
    ASSERT_TRUE(cluster.PastListings());
    auto hostA = Connected(cluster.Server(0).Port());
    const std::string roomA = Create(*hostA, 4);
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 2; }));
    auto guestA = Connected(cluster.Server(0).Port());
    ASSERT_EQ(JoinRandom(*guestA)["t"], msg::kMove);  // B's room is older
    guestA = Connected(cluster.Server(0).Port());

    const std::uint16_t port = cluster.Redis().Port();
    cluster.Redis().Stop();
    const Json local = JoinRandom(*guestA);
    EXPECT_EQ(local["t"], msg::kJoined) << local.dump();
    EXPECT_EQ(local.value("room", ""), roomA);
    EXPECT_TRUE(RpcFlows(*hostA, *guestA));

    std::string error;
    ASSERT_TRUE(cluster.Redis().Start(64, error, port)) << error;
    EXPECT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 2 && cluster.Count("vex:server:*") == 2; }))
        << cluster.Server(0).Log();
    EXPECT_TRUE(RpcFlows(*guestA, *hostA));
    auto seeker = Connected(cluster.Server(0).Port());
    const Json move = JoinRandom(*seeker);
    ASSERT_EQ(move["t"], msg::kMove) << move.dump();
    std::unique_ptr<TestClient> mover;
    EXPECT_EQ(PresentTicket(PortOf(move["url"]), move["ticket"], mover).value("room", ""), roomB);
}

// A Redis with a password: a server reads it from a file and joins; with a wrong one it says so in
// plain words (never the password) and matches on its own.
TEST(Cluster, RedisPasswordFromAFile) {
    Cluster cluster(0);
    cluster.RequirePassword("lobby-s3cret");
    char dir[] = "/tmp/vex-cluster-test-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string good = std::string(dir) + "/good", bad = std::string(dir) + "/bad";
    std::FILE* f = std::fopen(good.c_str(), "w");
    std::fputs("lobby-s3cret\n", f);
    std::fclose(f);
    f = std::fopen(bad.c_str(), "w");
    std::fputs("not-the-one\n", f);
    std::fclose(f);

    cluster.AddServer({"--redis-password-file", good});
    ServerProcess::Options options;
    options.args = {"--redis", "127.0.0.1:" + std::to_string(cluster.Redis().Port()), "--redis-password-file", bad};
    ServerProcess refused(options);
    EXPECT_TRUE(Eventually([&] { return refused.Log().find("refused the password") != std::string::npos; }))
        << refused.Log();
    EXPECT_EQ(refused.Log().find("not-the-one"), std::string::npos);
    EXPECT_EQ(cluster.Count("vex:server:*"), 1);
    auto host = Connected(refused.Port());
    Create(*host, 2);
    auto guest = Connected(refused.Port());
    EXPECT_EQ(JoinRandom(*guest)["t"], msg::kJoined);
    std::remove(good.c_str());
    std::remove(bad.c_str());
    ::rmdir(dir);
}

// The game's client follows a move by itself: one connect and one join as far as the game can tell.
TEST(Cluster, ClientFollowsAMove) {
    struct Recorder : net::NetworkListener {
        void OnConnectedToMaster() override { ++connected; }
        void OnJoinRandomFailed(std::string_view, std::string_view) override { ++joinFailed; }
        void OnJoinedRoom() override { ++joined; }
        void OnRpc(const net::RpcEvent&) override { ++calls; }
        void OnDisconnected(net::DisconnectCause) override { ++disconnected; }
        int connected = 0, joinFailed = 0, joined = 0, calls = 0, disconnected = 0;
    };
    struct Peer {
        explicit Peer(std::uint16_t port)
            : transport("ws://127.0.0.1:" + std::to_string(port) + "/ws"), client(transport) {
            client.AddListener(&rec);
            client.SetLog([](std::string_view) {});
        }
        net::WebSocketTransport transport;
        net::NetworkClient client;
        Recorder rec;
    };
    const auto now = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    const auto until = [&](std::vector<Peer*> peers, const std::function<bool()>& done) {
        const double limit = now() + 5;
        while (now() < limit) {
            for (Peer* p : peers) p->client.Service(now());
            if (done()) return true;
            for (Peer* p : peers) p->transport.Wait(0.005);
        }
        return false;
    };

    Cluster cluster(2);
    const net::NetProperties key = {{"mode", std::string("classic")}};
    Peer host(cluster.Server(1).Port()), guest(cluster.Server(0).Port());
    host.client.Connect("1.2");
    ASSERT_TRUE(until({&host}, [&] { return host.client.IsConnected(); }));
    net::RoomOptions options;
    options.maxPlayers = 2;
    options.customProperties = key;
    options.lobbyProperties = {"mode"};
    host.client.CreateRoom(options);
    ASSERT_TRUE(until({&host}, [&] { return host.client.InRoom(); }));
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 1; }));

    guest.client.Connect("1.2");
    ASSERT_TRUE(until({&host, &guest}, [&] { return guest.client.IsConnected(); }));
    guest.client.JoinRandomRoom(key, 2);
    ASSERT_TRUE(until({&host, &guest}, [&] { return guest.client.InRoom() && host.client.PlayerList().size() == 2; }));
    EXPECT_EQ(guest.client.CurrentRoom().name, host.client.CurrentRoom().name);
    EXPECT_EQ(guest.transport.Url(), "ws://127.0.0.1:" + std::to_string(cluster.Server(1).Port()) + "/ws");
    EXPECT_EQ(guest.rec.connected, 1);
    EXPECT_EQ(guest.rec.joined, 1);
    EXPECT_EQ(guest.rec.joinFailed + guest.rec.disconnected, 0);

    guest.client.Rpc(5, "PlayACard", net::RpcTarget::AllViaServer, {std::int32_t{3}});
    EXPECT_TRUE(until({&host, &guest}, [&] { return host.rec.calls == 1 && guest.rec.calls == 1; }));
}

Json JoinOrCreate() {
    return Json{{"t", msg::kJoinRandom},
                {"props", kProps},
                {"max", 4},
                {"create", Json{{"max", 4}, {"props", kProps}, {"lobby", Json::array({"mode"})}}}};
}

// Fifty players send a join-or-create at one instant, spread over the servers, and follow their
// moves as the game's client does: they end in twelve rooms of four and one of two.
TEST(Cluster, FiftyArrivingTogetherFillRoomsOfFour) {
    const struct {
        const char* what;
        int servers;  // 0: one server without Redis
    } rows[] = {{"one server alone", 0}, {"one server of a cluster", 1}, {"three servers", 3}};
    for (const auto& row : rows) {
        std::unique_ptr<Cluster> cluster;
        std::unique_ptr<ServerProcess> alone;
        std::vector<std::uint16_t> ports;
        if (row.servers == 0) {
            alone = std::make_unique<ServerProcess>(ServerProcess::Options{});
            ports.push_back(alone->Port());
        } else {
            cluster = std::make_unique<Cluster>(row.servers);
            for (int i = 0; i < row.servers; ++i) ports.push_back(cluster->Server(static_cast<std::size_t>(i)).Port());
        }
        std::vector<std::unique_ptr<TestClient>> players;
        for (std::size_t i = 0; i < 50; ++i) players.push_back(Connected(ports[i % ports.size()]));
        for (auto& p : players) ASSERT_TRUE(p->SendMessage(JoinOrCreate()));
        std::map<std::pair<std::uint16_t, std::string>, int> rooms;
        int moved = 0;
        for (std::size_t i = 0; i < players.size(); ++i) {
            std::uint16_t port = ports[i % ports.size()];
            Json answer = ReadAnswer(*players[i]);
            for (int hop = 0; hop < 4 && answer["t"] != msg::kJoined; ++hop) {
                if (answer["t"] == msg::kMove) {
                    ++moved;
                    port = PortOf(answer["url"]);
                    answer = PresentTicket(port, answer["ticket"], players[i]);
                } else {  // the seat went meanwhile: the same request, on this server
                    ASSERT_TRUE(players[i]->SendMessage(JoinOrCreate()));
                    answer = ReadAnswer(*players[i]);
                }
            }
            ASSERT_EQ(answer["t"], msg::kJoined) << row.what << ": " << answer.dump();
            ++rooms[{port, answer.value("room", "")}];
        }
        std::map<int, int> sizes;
        for (const auto& [room, count] : rooms) ++sizes[count];
        EXPECT_EQ(sizes, (std::map<int, int>{{4, 12}, {2, 1}})) << row.what;
        if (row.servers == 3) {
            EXPECT_GT(moved, 0);
        }
    }
}

// The load tool's matchmaking run seats every player, on one server and across the cluster, and
// fills the rooms it makes (the figures themselves are the tool's to print).
TEST(Cluster, LoadToolSeatsEveryPlayerAcrossTheCluster) {
    Cluster cluster(3);
    std::string urls;
    for (std::size_t i = 0; i < 3; ++i) {
        urls += (i == 0 ? "" : ",") + std::string("ws://127.0.0.1:") + std::to_string(cluster.Server(i).Port()) + "/ws";
    }
    const std::string command = std::string(VEX_LOADTEST_BINARY) +
                                " --server ws://127.0.0.1:" + std::to_string(cluster.Server(0).Port()) +
                                "/ws --cluster " + urls + " --matchmaking 80 --workers 2 --searches 8 --json 2>&1";
    std::vector<Json> runs;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, p) != nullptr) {
            const Json j = Json::parse(line, nullptr, false);
            if (j.is_object()) runs.push_back(j);
        }
        EXPECT_EQ(::pclose(p), 0);
    }
    // Spread out on one server and on three, then in bursts asking at one instant.
    ASSERT_EQ(runs.size(), 4u);
    for (const Json& run : runs) {
        EXPECT_EQ(run["seated"], 80) << run.dump();
        EXPECT_GE(run["rooms"].get<int>(), 20) << run.dump();
        EXPECT_GE(run["filledRooms"].get<int>(), 16) << run.dump();  // a few may be left short while others fill
    }
    EXPECT_EQ(runs[0]["moved"], 0);
    EXPECT_GT(runs[1]["moved"].get<int>(), 0);
    // One server answers each request in its order: a burst fills every room.
    EXPECT_EQ(runs[2]["burst"], 64);
    EXPECT_EQ(runs[2]["rooms"], 20) << runs[2].dump();
}

}  // namespace
}  // namespace vex::server::test
