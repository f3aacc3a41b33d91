// The lobby in Redis against what goes wrong: two servers asking at one instant, a stalled Redis, a
// frozen server, entries written into Redis by someone else, a Redis that wants a password, and what
// reading Redis tells. Each on loopback with a Redis and servers of its own, bounded in time.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <latch>
#include <mutex>
#include <numeric>

#include "cluster/ClusterHarness.h"
#include "server/ClusterLobby.h"

namespace vex::server::test {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A ClusterLobby in this process, as a server's would be, with its answers collected.
class InProcessLobby {
public:
    InProcessLobby(std::uint16_t redisPort, const std::string& url, double ttlSeconds = 3) {
        ClusterLobby::Settings settings;
        settings.redisPort = redisPort;
        settings.publicUrl = url;
        settings.ttlSeconds = ttlSeconds;
        lobby_ = std::make_unique<ClusterLobby>(
            settings, [](std::function<void()> call) { call(); },
            [this](ConnId conn, std::uint64_t search, const LobbyAnswer& answer) {
                std::lock_guard<std::mutex> lock(mutex_);
                answers_.push_back({conn, search, answer, Clock::now()});
            },
            [](ConnId, std::uint64_t, const std::string&) {}, [](const std::string&) {});
        EXPECT_TRUE(Eventually([&] { return lobby_->Reachable(); })) << "the lobby did not reach Redis";
    }
    ClusterLobby& operator*() { return *lobby_; }
    ClusterLobby* operator->() { return lobby_.get(); }

    struct Answered {
        ConnId conn;
        std::uint64_t search;
        LobbyAnswer answer;
        Clock::time_point at;
    };
    std::vector<Answered> Answers() {
        std::lock_guard<std::mutex> lock(mutex_);
        return answers_;
    }
    std::size_t AnswerCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return answers_.size();
    }

private:
    std::mutex mutex_;
    std::vector<Answered> answers_;
    std::unique_ptr<ClusterLobby> lobby_;
};

LobbyRoom MadeRoom(const std::string& name, std::vector<std::string> keys, int free = 3) {
    LobbyRoom room;
    room.name = name;
    room.gameVersion = "1.2";
    room.maxPlayers = 4;
    room.freeSeats = free;
    room.keys = std::move(keys);
    return room;
}

// Two servers that make a room for the same request at the same instant: the lookup and the listing are
// one step in Redis, so exactly one room is listed and the other asker is sent to it.
TEST(Lobby, JoinOrCreateAtOneInstantListsOneRoom) {
    Cluster cluster(0);
    InProcessLobby a(cluster.Redis().Port(), "ws://127.0.0.1:1/ws");
    InProcessLobby b(cluster.Redis().Port(), "ws://127.0.0.1:2/ws");
    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        const std::string key = "request " + std::to_string(round);
        std::latch start(2);
        std::thread first([&] {
            start.arrive_and_wait();
            EXPECT_TRUE(a->SearchOrList(1, round, key, MadeRoom("room-a" + std::to_string(round), {key})));
        });
        std::thread second([&] {
            start.arrive_and_wait();
            EXPECT_TRUE(b->SearchOrList(2, round, key, MadeRoom("room-b" + std::to_string(round), {key})));
        });
        first.join();
        second.join();
        ASSERT_TRUE(Eventually([&] {
            return a.AnswerCount() == static_cast<std::size_t>(round + 1) &&
                   b.AnswerCount() == static_cast<std::size_t>(round + 1);
        }));
        const LobbyAnswer x = a.Answers().back().answer;
        const LobbyAnswer y = b.Answers().back().answer;
        const bool aListed = x.kind == LobbyAnswer::Kind::Local;
        const LobbyAnswer& mover = aListed ? y : x;
        EXPECT_NE(aListed, y.kind == LobbyAnswer::Kind::Local) << "round " << round;
        EXPECT_EQ(mover.kind, LobbyAnswer::Kind::Move) << "round " << round;
        EXPECT_EQ(mover.url, aListed ? "ws://127.0.0.1:1/ws" : "ws://127.0.0.1:2/ws");
        const auto listed = cluster.Command({"ZCARD", "vex:lobby:" + ClusterLobby::RequestKey(key, "")});
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->integer, 1) << "round " << round;
    }
}

// Healing across servers asks only for older rooms: a younger room's player is offered the older room
// elsewhere; the older room's player is offered nothing, so rooms never trade players back and forth.
TEST(Lobby, SearchOlderOnlyLooksAtOlderRooms) {
    Cluster cluster(0);
    InProcessLobby a(cluster.Redis().Port(), "ws://127.0.0.1:1/ws");
    InProcessLobby b(cluster.Redis().Port(), "ws://127.0.0.1:2/ws");
    const std::string key = "request";
    b->RoomListed(MadeRoom("room-1", {key}));
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 1; }));
    ASSERT_TRUE(cluster.PastListings());  // listed in another millisecond: rooms of one are ordered by id
    a->RoomListed(MadeRoom("room-7", {key}));
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 2; }));

    ASSERT_TRUE(a->SearchOlder(1, 1, key, "room-7"));
    ASSERT_TRUE(b->SearchOlder(2, 1, key, "room-1"));
    ASSERT_TRUE(a->SearchOlder(3, 2, key, "room-9"));  // a room the lobby does not list: nothing
    ASSERT_TRUE(Eventually([&] { return a.AnswerCount() == 2 && b.AnswerCount() == 1; }));
    EXPECT_EQ(a.Answers()[0].answer.kind, LobbyAnswer::Kind::Move);
    EXPECT_EQ(a.Answers()[0].answer.url, "ws://127.0.0.1:2/ws");
    EXPECT_EQ(a.Answers()[1].answer.kind, LobbyAnswer::Kind::Nothing);
    EXPECT_EQ(b.Answers()[0].answer.kind, LobbyAnswer::Kind::Nothing);
}

// Redis stopped (SIGSTOP) for 15 s: every server notices within a deadline and matches on its own,
// never says Redis answers while it does not, and a room made and removed during the stall is not
// in the lobby after it (what a stalled Redis finds in abandoned sockets does nothing).
TEST(Lobby, StalledRedisLeavesNoGhostRooms) {
    Cluster cluster(2);
    auto keeper = Connected(cluster.Server(0).Port());
    Create(*keeper, 4);
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 1; }));

    ASSERT_EQ(::kill(cluster.Redis().Pid(), SIGSTOP), 0);
    const auto stalled = Clock::now();
    {
        auto passer = Connected(cluster.Server(1).Port());
        Create(*passer, 4);
        ASSERT_TRUE(passer->SendMessage(Json{{"t", msg::kLeave}}));
        Json left;
        EXPECT_TRUE(passer->WaitFor(msg::kLeft, left));
    }
    // Join-random goes on, answered by the server's own rooms within the deadline of a Redis call.
    auto seeker = Connected(cluster.Server(0).Port());
    const auto asked = Clock::now();
    const Json answer = JoinRandom(*seeker);
    EXPECT_NE(answer["t"], "nothing");
    EXPECT_LT(SecondsSince(asked), 2.5);
    std::this_thread::sleep_until(stalled + 15s);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(cluster.Server(i).Log().find("answers again"), std::string::npos) << cluster.Server(i).Log();
    }

    ASSERT_EQ(::kill(cluster.Redis().Pid(), SIGCONT), 0);
    EXPECT_TRUE(Eventually([&] {
        return cluster.Server(0).Log().find("answers again") != std::string::npos &&
               cluster.Server(1).Log().find("answers again") != std::string::npos;
    })) << cluster.Server(1).Log();
    // For two expiries after the resume, only the kept room is ever listed, and it is listed again.
    long long most = 0;
    const auto resumed = Clock::now();
    while (SecondsSince(resumed) < 2.0 * kLobbyTtlSeconds) {
        most = std::max(most, cluster.Count("vex:room:*"));
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(most, 1);
    EXPECT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 1; }));
}

// A server frozen (SIGSTOP) stops renewing its key: moves skip its rooms within a heartbeat period,
// long before its rooms' entries expire.
TEST(Lobby, FrozenServerIsSkippedWithinAHeartbeat) {
    constexpr int kTtl = 3;  // heartbeat every second
    Cluster cluster(2, kTtl);
    auto host = Connected(cluster.Server(1).Port());
    Create(*host, 16);
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 1; }));
    auto seeker = Connected(cluster.Server(0).Port());
    ASSERT_EQ(JoinRandom(*seeker)["t"], msg::kMove);

    ASSERT_EQ(::kill(cluster.Server(1).Pid(), SIGSTOP), 0);
    const auto frozen = Clock::now();
    double skipped = -1;
    while (SecondsSince(frozen) < kTtl + 1) {
        if (JoinRandom(*seeker)["t"] != msg::kMove) {
            skipped = SecondsSince(frozen);
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    ::kill(cluster.Server(1).Pid(), SIGCONT);
    std::printf("frozen server skipped by moves %.2f s after SIGSTOP (lobby TTL %d s)\n", skipped, kTtl);
    EXPECT_GE(skipped, 0);
    EXPECT_LT(skipped, 2.0);  // the entry itself lives 3 s after the last renewal
}

// Entries written into Redis by someone else: rooms of a server that never registered, and a room of a
// real server carrying another address. No move ever names anything but a live server's own URL.
TEST(Lobby, PoisonedRoomEntriesNeverSendPlayersAway) {
    Cluster cluster(2);
    auto host = Connected(cluster.Server(1).Port());
    Create(*host, 4);
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 1; }));
    const std::string real = cluster.Keys("vex:room:*").at(0);
    const auto lists = cluster.Command({"HGET", real, "lists"});
    const auto server = cluster.Command({"HGET", real, "server"});
    ASSERT_TRUE(lists && lists->str != nullptr && server && server->str != nullptr);
    const std::string bad = "ws://127.0.0.1:9/ws";
    const std::string strangers = "00000000000000aa";
    const std::vector<std::string> poisoned = {strangers + "/room-1", std::string(server->str) + "/room-999"};
    for (const std::string& id : poisoned) {
        const std::string owner = id.substr(0, id.find('/'));
        cluster.Command({"HSET", "vex:room:" + id, "server", owner, "url", bad, "free", "3", "max", "4", "version",
                         "1.2", "lists", lists->str});
        std::string text = lists->str;
        for (std::size_t at = 0; at < text.size(); at += 17) {
            cluster.Command({"ZADD", "vex:lobby:" + text.substr(at, 16), "1", id});
        }
    }
    const std::string url = "ws://127.0.0.1:" + std::to_string(cluster.Server(1).Port()) + "/ws";
    for (int i = 0; i < 3; ++i) {
        auto seeker = Connected(cluster.Server(0).Port());
        const Json answer = JoinRandom(*seeker);
        ASSERT_EQ(answer["t"], msg::kMove) << answer.dump();
        EXPECT_EQ(answer["url"], url);
    }
}

// A Redis that wants a password: a server without one says so plainly, never claims to have joined,
// and serves its own rooms. Reading Redis with the password shows no private-room code: the lobby's
// names are keyed hashes, and yet a code typed on another server finds its room.
TEST(Lobby, PasswordsAndHashedCodes) {
    Cluster cluster(0);
    cluster.RequirePassword("lobby-s3cret");
    char dir[] = "/tmp/vex-lobby-test-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/password";
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("lobby-s3cret\n", f);
    std::fclose(f);

    ServerProcess::Options options;
    options.args = {"--redis", "127.0.0.1:" + std::to_string(cluster.Redis().Port())};
    ServerProcess without(options);
    EXPECT_TRUE(Eventually([&] { return without.Log().find("NOAUTH") != std::string::npos; })) << without.Log();
    EXPECT_EQ(without.Log().find("joined the lobby"), std::string::npos) << without.Log();
    {
        auto host = Connected(without.Port());
        Create(*host, 2);
        auto guest = Connected(without.Port());
        EXPECT_EQ(JoinRandom(*guest)["t"], msg::kJoined);
    }

    cluster.AddServer({"--redis-password-file", file});
    cluster.AddServer({"--redis-password-file", file});
    const std::string code = "QX7Z2A";
    const Json props = {{"mode", "private"}, {"code", code}};
    auto host = Connected(cluster.Server(0).Port());
    ASSERT_TRUE(host->SendMessage(
        Json{{"t", msg::kCreate}, {"max", 2}, {"props", props}, {"lobby", Json::array({"mode", "code"})}}));
    Json joined;
    ASSERT_TRUE(host->WaitFor(msg::kJoined, joined));
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 1; }));

    std::string everything;
    for (const std::string& key : cluster.Keys("*")) {
        everything += key + "\n";
        const auto type = cluster.Command({"TYPE", key});
        const std::string kind = type && type->str != nullptr ? type->str : "";
        const auto dump = kind == "string" ? cluster.Command({"GET", key})
                          : kind == "hash" ? cluster.Command({"HGETALL", key})
                                           : cluster.Command({"ZRANGE", key, "0", "-1"});
        if (dump && dump->str != nullptr) everything += std::string(dump->str, dump->len) + "\n";
        for (std::size_t i = 0; dump && i < dump->elements; ++i) {
            if (dump->element[i]->str != nullptr) everything += std::string(dump->element[i]->str) + "\n";
        }
    }
    EXPECT_EQ(everything.find(code), std::string::npos) << everything;
    EXPECT_NE(everything.find("vex:lobby:"), std::string::npos) << everything;

    auto friendOf = Connected(cluster.Server(1).Port());
    ASSERT_TRUE(friendOf->SendMessage(Json{{"t", msg::kJoinRandom}, {"props", props}}));
    const Json move = ReadAnswer(*friendOf);
    ASSERT_EQ(move["t"], msg::kMove) << move.dump();
    std::unique_ptr<TestClient> mover;
    EXPECT_EQ(PresentTicket(PortOf(move["url"]), move["ticket"], mover).value("room", ""), joined["room"]);
    std::remove(file.c_str());
    ::rmdir(dir);
}

// Figure: honest join-random answers beside 5,000 attacker rooms on each of two servers (each room
// under 32 lists of its own), over several heartbeats. Printed; asserted only against a full stall.
TEST(Lobby, FloodFigureHonestSearchesBesideManyRooms) {
    constexpr int kRoomsPerServer = 5000;
    Cluster cluster(0);
    InProcessLobby a(cluster.Redis().Port(), "ws://127.0.0.1:1/ws");
    InProcessLobby b(cluster.Redis().Port(), "ws://127.0.0.1:2/ws");
    for (int i = 0; i < kRoomsPerServer; ++i) {
        for (InProcessLobby* lobby : {&a, &b}) {
            std::vector<std::string> keys;
            for (int k = 0; k < 32; ++k) keys.push_back("bait " + std::to_string(i) + "/" + std::to_string(k));
            (*lobby)->RoomListed(MadeRoom("room-" + std::to_string(i + 1), std::move(keys)));
        }
    }
    const std::string honest = "honest request";
    b->RoomListed(MadeRoom("room-honest", {honest}, 200));
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 2 * kRoomsPerServer + 1; }, 30s));

    // Searches on both servers every 10 ms for four heartbeats (renewals of every room and list among them).
    std::vector<Clock::time_point> sent;
    const auto start = Clock::now();
    for (std::uint64_t n = 0; SecondsSince(start) < 4.0; ++n) {
        sent.push_back(Clock::now());
        InProcessLobby& on = n % 2 == 0 ? a : b;
        ASSERT_TRUE(on->Search(1, n, honest)) << "the lobby stopped answering";
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(Eventually([&] { return a.AnswerCount() + b.AnswerCount() == sent.size(); }));
    std::vector<double> ms;
    for (InProcessLobby* lobby : {&a, &b}) {
        for (const auto& answered : lobby->Answers()) {
            ms.push_back(std::chrono::duration<double, std::milli>(answered.at - sent[answered.search]).count());
        }
    }
    std::sort(ms.begin(), ms.end());
    const double p50 = ms[ms.size() / 2], p99 = ms[ms.size() * 99 / 100];
    std::printf(
        "lobby flood: %d attacker rooms per server on 2 servers, %zu honest searches: p50 %.2f ms, "
        "p99 %.2f ms, max %.2f ms\n",
        kRoomsPerServer, ms.size(), p50, p99, ms.back());
    EXPECT_LT(p99, 1000);
}

// An address that guesses codes on several servers meets one limit: the failures are counted in
// Redis, so a server refuses once the address failed often enough anywhere (at most one more failure
// per server goes through, the one that tells that server the cluster's count).
TEST(Lobby, FailedJoinLimitHoldsAcrossServers) {
    Cluster cluster(0);
    for (int i = 0; i < 2; ++i) cluster.AddServer({"--max-failed-joins", "4", "--failed-join-window", "60"});
    const auto guess = [&](std::size_t server, int n) {
        auto walker = Connected(cluster.Server(server).Port());
        EXPECT_TRUE(walker->SendMessage(
            Json{{"t", msg::kJoinRandom}, {"props", {{"mode", "private"}, {"code", "guess" + std::to_string(n)}}}}));
        return ReadAnswer(*walker).value("code", "");
    };
    EXPECT_EQ(guess(0, 1), net::err::kNoMatch);
    EXPECT_EQ(guess(0, 2), net::err::kNoMatch);
    EXPECT_EQ(guess(1, 3), net::err::kNoMatch);
    EXPECT_EQ(guess(1, 4), net::err::kNoMatch);
    // Server 1 has seen two failures of its own; the lobby has counted four.
    ASSERT_TRUE(Eventually([&] {
        const std::vector<std::string> keys = cluster.Keys("vex:fails:*");
        const auto n = keys.size() == 1 ? cluster.Command({"ZCARD", keys[0]}) : nullptr;
        return n && n->integer == 4;
    }));
    std::this_thread::sleep_for(100ms);  // the count's answer reaches the server's thread
    EXPECT_EQ(guess(1, 5), net::err::kTooManyFailedJoins);
    int through = 0;
    for (int n = 6; n < 9 && guess(0, n) != net::err::kTooManyFailedJoins; ++n) ++through;
    EXPECT_LE(through, 1);
    EXPECT_EQ(guess(0, 9), net::err::kTooManyFailedJoins);
    // Nothing of the address is in Redis in the clear.
    for (const std::string& key : cluster.Keys("vex:fails:*")) EXPECT_EQ(key.find("127.0.0.1"), std::string::npos);
    EXPECT_EQ(cluster.Count("vex:fails:*"), 1);
}

// What one client may put in the lobby is bounded: the bytes a room lists, and the rooms an address
// has at once (refused with `limit`; a room that goes frees its place).
TEST(Lobby, ListingLimits) {
    Cluster cluster(0);
    cluster.AddServer({"--max-rooms-per-address", "3"});
    const std::uint16_t port = cluster.Server(0).Port();
    const auto create = [](TestClient& client, const Json& props) {
        EXPECT_TRUE(client.SendMessage(
            Json{{"t", msg::kCreate}, {"max", 4}, {"props", props}, {"lobby", Json::array({"mode", "code"})}}));
        Json m;
        while (client.ReadMessage(m)) {
            if (m["t"] == msg::kJoined || m["t"] == msg::kCreateFailed) return m;
        }
        return Json{{"t", "nothing"}};
    };
    auto big = Connected(port);
    const Json tooMuch = create(*big, {{"mode", "classic"}, {"code", std::string(1100, 'x')}});
    EXPECT_EQ(tooMuch["t"], msg::kCreateFailed);
    EXPECT_EQ(tooMuch.value("code", ""), net::err::kLimit) << tooMuch.dump();

    std::vector<std::unique_ptr<TestClient>> hosts;
    for (int i = 0; i < 3; ++i) {
        hosts.push_back(Connected(port));
        EXPECT_EQ(create(*hosts.back(), kProps)["t"], msg::kJoined) << i;
    }
    auto fourth = Connected(port);
    const Json refused = create(*fourth, kProps);
    EXPECT_EQ(refused.value("code", ""), net::err::kLimit) << refused.dump();
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 3; }));
    hosts.front()->Disconnect();
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 2; }));
    EXPECT_EQ(create(*fourth, kProps)["t"], msg::kJoined);
}

// Figure: honest join-random answers through real servers, each holding rooms of an attacker (one
// per connection, four listed values of its own: 32 lobby lists each), over a window that holds the
// renewal of every room and list (lobby TTL 6 s). 500 rooms per server here; VEX_FLOOD_ROOMS=5000
// gives the figure of the note (a minute of setup). Printed; asserted only against a stall.
TEST(Lobby, FloodFigureThroughServers) {
    const int kRoomsPerServer = std::getenv("VEX_FLOOD_ROOMS") ? std::atoi(std::getenv("VEX_FLOOD_ROOMS")) : 500;
    Cluster cluster(0, 6);
    cluster.otherBinary = true;
    cluster.AddServer({"--idle-timeout", "600"});  // the attackers never read: no pongs
    cluster.AddServer({"--idle-timeout", "600"});
    std::vector<std::unique_ptr<TestClient>> attackers;
    for (int i = 0; i < 2 * kRoomsPerServer; ++i) {
        auto attacker = std::make_unique<TestClient>();
        ASSERT_TRUE(attacker->Connect(cluster.Server(i % 2).Port()) && attacker->Hello()) << i;
        Json props = Json::object();
        for (int k = 0; k < 4; ++k)
            props["a" + std::to_string(k)] = "bait " + std::to_string(i) + "/" + std::to_string(k);
        ASSERT_TRUE(attacker->SendMessage(
            Json{{"t", msg::kCreate}, {"max", 4}, {"props", props}, {"lobby", Json::array({"a0", "a1", "a2", "a3"})}}));
        Json joined;
        ASSERT_TRUE(attacker->WaitFor(msg::kJoined, joined)) << i;
        attackers.push_back(std::move(attacker));
    }
    auto host = Connected(cluster.Server(1).Port());
    Create(*host, 16);
    ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == 2 * kRoomsPerServer + 1; }, 60s))
        << cluster.Count("vex:room:*");

    auto seeker = Connected(cluster.Server(0).Port());
    std::vector<double> ms;
    const auto start = Clock::now();
    while (SecondsSince(start) < 7.0) {
        const auto sent = Clock::now();
        const Json answer = JoinRandom(*seeker);
        ASSERT_NE(answer["t"], "nothing");
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        std::this_thread::sleep_for(10ms);
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "lobby flood through servers: %d attacker rooms per server on 2 servers, %zu honest join-randoms: "
        "p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
        kRoomsPerServer, ms.size(), ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back());
    EXPECT_LT(ms[ms.size() * 99 / 100], 1000);
}

// Figure: the server heap one listed 12 KB create costs, in a cluster and alone (/status heapBytes).
TEST(Lobby, MemoryFigureOfAListedRoom) {
    constexpr int kRooms = 40;
    Cluster cluster(0);
    cluster.otherBinary = true;
    cluster.AddServer();
    ServerProcess::Options aloneOptions;
    aloneOptions.allowOtherBinary = true;
    ServerProcess alone(aloneOptions);
    const auto heap = [](std::uint16_t port) {
        TestClient status;
        if (!status.Connect(port)) return -1.0;
        const std::string answer = status.HttpExchange("GET /status HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const auto at = answer.find("\"heapBytes\":");
        return at == std::string::npos ? -1.0 : std::atof(answer.c_str() + at + 12);
    };
    // Sixteen properties: four listed, with values as long as the cap on listed bytes allows, and twelve
    // of 950 bytes.
    Json props = Json::object();
    for (int i = 0; i < 16; ++i)
        props["p" + std::to_string(i)] = std::string(i < 4 ? 240 : 950, static_cast<char>('a' + i));
    const Json create = {
        {"t", msg::kCreate}, {"max", 4}, {"props", props}, {"lobby", Json::array({"p0", "p1", "p2", "p3"})}};
    ASSERT_GT(create.dump().size(), 12000u);
    std::vector<double> kib;
    for (auto [port, name] : {std::pair{cluster.Server(0).Port(), "in a cluster"}, std::pair{alone.Port(), "alone"}}) {
        std::vector<std::unique_ptr<TestClient>> hosts;
        hosts.push_back(Connected(port));  // the connection's own memory is not the room's
        std::this_thread::sleep_for(300ms);
        const double before = heap(port);
        if (before == 0) GTEST_SKIP() << "this build does not count its heap (sanitizers)";
        for (int i = 0; i < kRooms; ++i) {
            auto host = Connected(port);
            Json c = create;
            c["props"]["p0"] = std::string(239, 'a') + static_cast<char>('A' + i % 26);  // rooms of their own
            ASSERT_TRUE(host->SendMessage(c));
            Json joined;
            ASSERT_TRUE(host->WaitFor(msg::kJoined, joined));
            hosts.push_back(std::move(host));
        }
        if (port == cluster.Server(0).Port()) {
            ASSERT_TRUE(Eventually([&] { return cluster.Count("vex:room:*") == kRooms; }));
        }
        std::this_thread::sleep_for(300ms);
        const double after = heap(port);
        ASSERT_GT(before, 0);
        kib.push_back((after - before) / kRooms / 1024);
        std::printf("memory: one listed 12 KB create costs %.1f KB of heap %s (connection included)\n", kib.back(),
                    name);
    }
    // The listing itself is its lists' hashes and a few numbers; before, it was several times the room.
    if (!ServerProcess::OtherBinary()) {
        EXPECT_LT(kib[0] - kib[1], 8.0);
    }
}

}  // namespace
}  // namespace vex::server::test
