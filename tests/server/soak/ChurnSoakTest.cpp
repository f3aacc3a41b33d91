// Bounded churn against the real server program: players join rooms, call, and leave by every path
// (leave message, close frame, dropped socket). Afterwards the server's descriptors are back at their
// baseline, its resident memory is near it, and it exits cleanly on SIGTERM (leak-checked under ASan).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/network/Protocol.h"
#include "support/ProcessReading.h"
#include "support/ServerProcess.h"
#include "support/TestClient.h"

namespace vex::server::test {
namespace {

using Json = TestClient::Json;
using namespace std::chrono_literals;

// One room's life: four players join, each call reaches all four, then they leave by four paths.
// Returns the step that failed, or nullptr.
const char* RoomRound(std::uint16_t port, const std::string& key) {
    TestClient players[4];
    for (auto& p : players) {
        if (!p.Connect(port) || !p.Hello()) return "hello";
    }
    Json reply;
    players[0].SendMessage(Json{{"t", net::msg::kCreate}, {"max", 4}, {"props", {{"soak", key}}}, {"lobby", {"soak"}}});
    if (!players[0].WaitFor(net::msg::kJoined, reply)) return "create";
    for (int i = 1; i < 4; ++i) {
        players[i].SendMessage(Json{{"t", net::msg::kJoinRandom}, {"props", {{"soak", key}}}, {"max", 4}});
        if (!players[i].WaitFor(net::msg::kJoined, reply)) return "join";
    }
    for (int caller = 0; caller < 4; ++caller) {
        players[caller].SendMessage(Json{{"t", net::msg::kRpc},
                                         {"view", 1},
                                         {"name", "PlayACard"},
                                         {"target", static_cast<int>(net::RpcTarget::AllViaServer)},
                                         {"args", {caller, 7}}});
        for (auto& p : players) {
            if (!p.WaitFor(net::msg::kRpc, reply)) {
                std::fprintf(stderr, "room %s: the call of player %d did not reach player %d\n", key.c_str(), caller,
                             static_cast<int>(&p - players));
                return "rpc";
            }
        }
    }
    players[0].SendMessage(Json{{"t", net::msg::kLeave}});
    if (!players[0].WaitFor(net::msg::kLeft, reply)) return "leave";
    players[0].SendFrame(8, std::string("\x03\xE8", 2));
    players[1].SendFrame(8, std::string("\x03\xE8", 2));
    if (players[1].ReadCloseCode() != 1000) return "close";
    players[2].Disconnect();
    players[3].SendMessage(Json{{"t", net::msg::kLeave}});
    players[3].Disconnect();
    return nullptr;
}

// Runs rounds on a few threads until the time is up (and at most `maxRounds` per thread).
int Churn(std::uint16_t port, std::chrono::seconds duration, int threads, int maxRounds, std::atomic<int>& rounds) {
    std::atomic<int> failures{0};
    const auto deadline = std::chrono::steady_clock::now() + duration;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < maxRounds && std::chrono::steady_clock::now() < deadline; ++i) {
                if (const char* step = RoomRound(port, std::to_string(t) + "-" + std::to_string(i))) {
                    if (failures++ < 5) std::fprintf(stderr, "room round failed at: %s\n", step);
                }
                ++rounds;
            }
        });
    }
    for (auto& w : workers) w.join();
    return failures;
}

TEST(ServerSoak, ChurnLeavesNoDescriptorsOrMemoryBehind) {
    const char* env = std::getenv("VEX_SOAK_SECONDS");
    const int seconds = env ? std::max(1, std::atoi(env)) : 20;

    ServerProcess server({{"--rate-burst", "1000", "--rate-refill", "1000"}});
    ASSERT_TRUE(server.Running()) << "the server did not report its port";
    const ProcessReading reading(server.Pid());

    // Warm-up brings the heap to its working size; the baseline is taken after it has settled.
    std::atomic<int> rounds{0};
    EXPECT_EQ(Churn(server.Port(), 2s, 4, 1000, rounds), 0);
    std::this_thread::sleep_for(1500ms);
    const long baseRss = reading.ResidentKiB();
    const int baseFds = reading.OpenDescriptors();
    ASSERT_GT(baseRss, 0);

    rounds = 0;
    EXPECT_EQ(Churn(server.Port(), std::chrono::seconds(seconds), 4, 100000, rounds), 0);
    std::printf("churn: %d rooms of four in %d s\n", rounds.load(), seconds);

    int fds = -1;
    for (int i = 0; i < 50 && (fds = reading.OpenDescriptors()) != baseFds; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(fds, baseFds);
    const long rss = reading.ResidentKiB();
    std::printf("resident memory: %ld KiB at baseline, %ld KiB after the churn\n", baseRss, rss);
    EXPECT_LE(rss, baseRss + 8 * 1024 + baseRss / 5);

    const int status = server.Terminate(10000);
    ASSERT_NE(status, -1) << "the server did not stop on SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status " << status;
}

}  // namespace
}  // namespace vex::server::test
