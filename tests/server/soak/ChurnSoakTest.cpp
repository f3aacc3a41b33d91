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
#include "support/TestClient.h"

namespace vex::server::test {
namespace {

using Json = TestClient::Json;
using namespace std::chrono_literals;

struct Child {
    pid_t pid = -1;
    std::uint16_t port = 0;
};

Child StartServer() {
    Child child;
    int out[2];
    if (::pipe(out) != 0) return child;
    // A smaller quarantine keeps the sanitizer build's memory readable; leak checking stays on.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    asan += std::string(asan.empty() ? "" : ":") + "quarantine_size_mb=8";
    child.pid = ::fork();
    if (child.pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
        ::execl(VEX_SERVER_BINARY, VEX_SERVER_BINARY, "--port", "0", "--web-root", "/nonexistent-web-root",
                "--rate-burst", "1000", "--rate-refill", "1000", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(out[1]);
    // First line: "... listening on http://127.0.0.1:PORT/ ..."
    std::string text;
    char c;
    while (text.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) text.push_back(c);
    ::close(out[0]);
    std::size_t at = text.find("127.0.0.1:");
    if (at != std::string::npos) child.port = static_cast<std::uint16_t>(std::atoi(text.c_str() + at + 10));
    return child;
}

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

int OpenDescriptors(pid_t pid) {
    DIR* dir = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (dir == nullptr) return -1;
    int count = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
    return count;
}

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

    Child server = StartServer();
    ASSERT_GT(server.pid, 0);
    ASSERT_NE(server.port, 0) << "the server did not report its port";

    // Warm-up brings the heap to its working size; the baseline is taken after it has settled.
    std::atomic<int> rounds{0};
    EXPECT_EQ(Churn(server.port, 2s, 4, 1000, rounds), 0);
    std::this_thread::sleep_for(1500ms);
    const long baseRss = ResidentKiB(server.pid);
    const int baseFds = OpenDescriptors(server.pid);
    ASSERT_GT(baseRss, 0);

    rounds = 0;
    EXPECT_EQ(Churn(server.port, std::chrono::seconds(seconds), 4, 100000, rounds), 0);
    std::printf("churn: %d rooms of four in %d s\n", rounds.load(), seconds);

    int fds = -1;
    for (int i = 0; i < 50 && (fds = OpenDescriptors(server.pid)) != baseFds; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(fds, baseFds);
    const long rss = ResidentKiB(server.pid);
    std::printf("resident memory: %ld KiB at baseline, %ld KiB after the churn\n", baseRss, rss);
    EXPECT_LE(rss, baseRss + 8 * 1024 + baseRss / 5);

    ::kill(server.pid, SIGTERM);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 100 && (done = ::waitpid(server.pid, &status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(100ms);
    if (done == 0) {
        ::kill(server.pid, SIGKILL);
        ::waitpid(server.pid, &status, 0);
        FAIL() << "the server did not stop on SIGTERM";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status " << status;
}

}  // namespace
}  // namespace vex::server::test
