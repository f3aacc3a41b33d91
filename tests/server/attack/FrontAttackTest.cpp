// One client attacking the front of the real server program (a child process with a low open-file
// limit, so that a thousand sockets show what twenty thousand would): half-open page requests, a
// crowd hanging up or timing out at once, downloads that are never read. While each attack runs, a
// healthy room of two exchanges calls and its latency is measured, and the server's resident memory
// is sampled from /proc. Each case prints what the attack got and what the healthy room got.
//
// VEX_ATTACK_SERVER=path runs the same cases against another build of the server (the settings it
// does not know are left out), to measure the figures before a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/network/Protocol.h"
#include "server/ResourceLimits.h"
#include "support/ProcessReading.h"
#include "support/ServerProcess.h"
#include "support/TestClient.h"

namespace vex::server::test {
namespace {

using Json = TestClient::Json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr double kScale = 0.3;  // the sanitizer build is several times slower per connection
// The sanitizers probe memory through a pipe: out of descriptors they report faults that are not there.
constexpr bool kCanRunOutOfDescriptors = false;
#else
constexpr double kScale = 1.0;
constexpr bool kCanRunOutOfDescriptors = true;
#endif

int Scaled(int n) { return std::max(1, static_cast<int>(n * kScale)); }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Two players in one room; the first sends a call to everyone through the server every 10 ms and
// times its own copy.
class HealthyRoom {
public:
    bool Start(std::uint16_t port) {
        if (!a_.Connect(port) || !a_.Hello() || !b_.Connect(port) || !b_.Hello()) return false;
        Json reply;
        a_.SendMessage(Json{{"t", net::msg::kCreate}, {"max", 2}, {"props", {{"k", "healthy"}}}, {"lobby", {"k"}}});
        if (!a_.WaitFor(net::msg::kJoined, reply)) return false;
        b_.SendMessage(Json{{"t", net::msg::kJoinRandom}, {"props", {{"k", "healthy"}}}, {"max", 2}});
        if (!b_.WaitFor(net::msg::kJoined, reply) || !a_.WaitFor(net::msg::kPlayerJoined, reply)) return false;
        thread_ = std::thread([this] { Loop(); });
        return true;
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Only what comes after counts: the moment the attack does its worst.
    void Restart() {
        std::lock_guard<std::mutex> lock(mutex_);
        samples_.clear();
    }
    double Quantile(double q) const {
        std::lock_guard<std::mutex> lock(mutex_);
        if (samples_.empty()) return 1e9;
        std::vector<double> sorted = samples_;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
    }
    std::size_t Served() const { return samples_.size(); }
    int Lost() const { return lost_; }

private:
    void Loop() {
        Json reply;
        for (int i = 0; !stop_ && i < 100000; ++i) {
            const auto sent = Clock::now();
            a_.SendMessage(Json{{"t", net::msg::kRpc},
                                {"view", 1},
                                {"name", "Tick"},
                                {"target", static_cast<int>(net::RpcTarget::AllViaServer)},
                                {"args", {i}}});
            if (!a_.WaitFor(net::msg::kRpc, reply, 3000ms) || !b_.WaitFor(net::msg::kRpc, reply, 3000ms)) {
                ++lost_;
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                samples_.push_back(Ms(Clock::now() - sent));
            }
            std::this_thread::sleep_until(sent + 10ms);
        }
    }
    TestClient a_, b_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<double> samples_;
    int lost_ = 0;
};

// Peak resident memory of the server while a case runs.
class MemorySampler {
public:
    explicit MemorySampler(pid_t pid) : pid_(pid), base_(ProcessReading(pid).ResidentKiB()) {
        thread_ = std::thread([this] {
            while (!stop_) {
                peak_ = std::max(peak_.load(), ProcessReading(pid_).ResidentKiB());
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~MemorySampler() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    long Base() const { return base_; }
    long Peak() const { return std::max(peak_.load(), base_); }

private:
    pid_t pid_;
    long base_;
    std::atomic<long> peak_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Non-blocking connections from a loopback source address, as many as the server lets through.
std::vector<int> Dial(std::uint16_t port, int count, int firstSource, int sources, int receiveBuffer = 0) {
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl((127u << 24) | static_cast<unsigned>(firstSource + i % sources));
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
            ::close(fd);
            continue;
        }
        fds.push_back(fd);
    }
    // Wait (bounded) for the handshakes to complete.
    const auto deadline = Clock::now() + 2s;
    for (int fd : fds) {
        pollfd p{fd, POLLOUT, 0};
        const int left = static_cast<int>(std::max<double>(0, Ms(deadline - Clock::now())));
        ::poll(&p, 1, left);
    }
    return fds;
}

void SendAll(const std::vector<int>& fds, const std::string& bytes) {
    for (int fd : fds) (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void CloseAll(std::vector<int>& fds) {
    for (int fd : fds) ::close(fd);
    fds.clear();
}

// What each attacking connection got so far, without waiting.
struct Tally {
    int refused503 = 0, closed = 0, open = 0, answered200 = 0;
};
Tally Look(const std::vector<int>& fds) {
    Tally t;
    for (int fd : fds) {
        char head[16] = {};
        const ssize_t n = ::recv(fd, head, sizeof head - 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0 && std::string(head).rfind("HTTP/1.1 503", 0) == 0) {
            ++t.refused503;
        } else if (n > 0 && std::string(head).rfind("HTTP/1.1 200", 0) == 0) {
            ++t.answered200;
        } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            ++t.closed;
        } else {
            ++t.open;
        }
    }
    return t;
}

std::string Describe(const Tally& t) {
    return std::to_string(t.refused503) + " answered 503, " + std::to_string(t.answered200) + " answered 200, " +
           std::to_string(t.closed) + " closed, " + std::to_string(t.open) + " held open";
}

// How long a new player takes to be welcomed (or the refusal it gets) while the attack runs.
struct Arrival {
    bool welcomed = false;
    bool answered = false;  // welcomed or refused in plain words
    double ms = 0;
};
Arrival NewPlayer(std::uint16_t port) {
    const auto start = Clock::now();
    TestClient c;
    Arrival a;
    if (c.Connect(port)) {
        a.welcomed = c.Hello();
        // Refused: the server answered and hung up (rather than leaving the connection waiting).
        a.answered = a.welcomed || c.PeerHungUp();
    }
    a.ms = Ms(Clock::now() - start);
    return a;
}

fs::path MakeWebRoot(std::size_t bigFileBytes) {
    char pattern[] = "/tmp/vex-attack-web-XXXXXX";
    fs::path root = ::mkdtemp(pattern);
    std::ofstream(root / "index.html") << "<!doctype html><title>vexolune</title>";
    std::ofstream big(root / "big.wasm", std::ios::binary);
    const std::string chunk(1 << 16, 'w');
    for (std::size_t done = 0; done < bigFileBytes; done += chunk.size()) big << chunk;
    return root;
}

struct Context {
    ServerProcess& server;
    HealthyRoom& room;
    std::string outcome;  // what the attack got, in words
    bool attackOk = true;
    Arrival arrival;
    bool checkArrival = false;
};

struct Case {
    const char* name;
    bool exhaustsDescriptors;
    std::size_t openFiles;
    std::vector<std::string> settings;     // known to every build
    std::vector<std::string> newSettings;  // left out when measuring another build
    double maxP99Ms;
    long maxGrowthKiB;
    std::function<void(Context&)> attack;
};

constexpr const char* kHalfOpen = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
constexpr const char* kBigGet = "GET /big.wasm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

TEST(FrontUnderAttack, TheHealthyRoomIsServedAndTheAttackIsRefused) {
    const std::size_t bigFile = 8u << 20;
    const fs::path webRoot = MakeWebRoot(bigFile);
    const int crowd = Scaled(4000);
    const std::vector<Case> cases = {
        {"half-open page requests from one host",
         false,
         1100,
         {},
         {},
         50,
         64 * 1024,
         [](Context& c) {
             auto fds = Dial(c.server.Port(), 1300, 2, 1);
             SendAll(fds, kHalfOpen);
             std::this_thread::sleep_for(500ms);
             c.arrival = NewPlayer(c.server.Port());
             c.checkArrival = true;
             const Tally t = Look(fds);
             c.outcome = Describe(t);
             c.attackOk = t.open <= 64 && t.refused503 >= 1000;
             CloseAll(fds);
         }},
        {"half-open page requests from 40 hosts, past the descriptors",
         true,
         1100,
         {},
         {},
         50,
         64 * 1024,
         [](Context& c) {
             auto fds = Dial(c.server.Port(), 1600, 2, 40);
             SendAll(fds, kHalfOpen);
             std::this_thread::sleep_for(500ms);
             c.arrival = NewPlayer(c.server.Port());
             c.checkArrival = true;  // refused in plain words at once, or welcomed
             const Tally t = Look(fds);
             c.outcome = Describe(t);
             c.attackOk = t.refused503 >= 400 && c.server.Log().find("out of descriptors") != std::string::npos;
             CloseAll(fds);
             // Once the crowd is gone, players get in again.
             std::this_thread::sleep_for(300ms);
             const Arrival later = NewPlayer(c.server.Port());
             c.outcome +=
                 "; after the crowd left a new player was " + std::string(later.welcomed ? "welcomed" : "NOT welcomed");
             c.attackOk = c.attackOk && later.welcomed;
         }},
        {"half-open page requests from 40 hosts, past the page-connection cap",
         false,
         1100,
         {},
         {"--max-page-connections", "300"},
         50,
         64 * 1024,
         [](Context& c) {
             auto fds = Dial(c.server.Port(), 800, 2, 40);
             SendAll(fds, kHalfOpen);
             std::this_thread::sleep_for(500ms);
             const Tally t = Look(fds);
             c.outcome = Describe(t);
             // Each newcomer past the cap pushed out the oldest unfinished request.
             c.attackOk = t.open <= 300 && t.closed + t.refused503 >= 450;
             CloseAll(fds);
         }},
        {"keep-alive page connection asking every 100 ms",
         false,
         1100,
         {},
         {"--http-lifetime", "2"},
         50,
         64 * 1024,
         [](Context& c) {
             TestClient page;
             page.Connect(c.server.Port());
             const auto start = Clock::now();
             double closedAfter = -1;
             for (int i = 0; i < 50 && closedAfter < 0; ++i) {
                 page.SendRaw("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                 std::this_thread::sleep_for(100ms);
                 if (page.PeerHungUp()) closedAfter = Ms(Clock::now() - start) / 1000;
             }
             c.outcome =
                 closedAfter < 0 ? "still open after 5 s" : "closed after " + std::to_string(closedAfter) + " s";
             c.attackOk = closedAfter > 0 && closedAfter < 3.5;
         }},
        {"a crowd of half-open page requests hangs up at once",
         false,
         12000,
         {},
         {"--max-page-connections", "10000"},
         30,
         64 * 1024,
         [crowd](Context& c) {
             auto fds = Dial(c.server.Port(), crowd, 2, 100);
             SendAll(fds, kHalfOpen);
             std::this_thread::sleep_for(1000ms);
             const Tally t = Look(fds);
             c.room.Restart();
             const double cpu = ProcessReading(c.server.Pid()).CpuSeconds();
             const auto closing = Clock::now();
             CloseAll(fds);
             const double closeMs = Ms(Clock::now() - closing);
             std::this_thread::sleep_for(1500ms);
             c.outcome = std::to_string(t.open) + " held open, then all closed by the peer in " +
                         std::to_string(static_cast<int>(closeMs)) + " ms; the server spent " +
                         std::to_string(static_cast<int>((ProcessReading(c.server.Pid()).CpuSeconds() - cpu) * 1000)) +
                         " ms of CPU on it";
         }},
        {"a crowd of silent page connections times out at once",
         false,
         12000,
         {"--http-idle-timeout", "1"},
         {"--max-page-connections", "10000"},
         30,
         64 * 1024,
         [crowd](Context& c) {
             auto fds = Dial(c.server.Port(), crowd, 2, 100);
             c.room.Restart();
             std::this_thread::sleep_for(2500ms);
             const Tally t = Look(fds);
             c.outcome = Describe(t);
             c.attackOk = t.open < crowd / 10;
             CloseAll(fds);
         }},
        {"40 downloads of an 8 MB file that are never read",
         false,
         1100,
         {},
         {},
         50,
         48 * 1024,
         [](Context& c) {
             auto fds = Dial(c.server.Port(), 40, 2, 40, 4096);
             SendAll(fds, kBigGet);
             std::this_thread::sleep_for(1500ms);
             const Tally t = Look(fds);
             c.outcome = Describe(t);
             c.attackOk = t.answered200 == 40;
             CloseAll(fds);
         }},
        {"40 such downloads of a file not loaded at start",
         false,
         1100,
         {},
         {"--max-web-root-bytes", "1048576", "--max-unsent-response-bytes", "20000000"},
         50,
         48 * 1024,
         [](Context& c) {
             auto fds = Dial(c.server.Port(), 40, 2, 40, 4096);
             SendAll(fds, kBigGet);
             std::this_thread::sleep_for(1500ms);
             const Tally t = Look(fds);
             c.outcome = Describe(t);
             c.attackOk = t.refused503 >= 30 && t.answered200 <= 3;
             CloseAll(fds);
         }},
    };

    const bool otherBuild = ServerProcess::OtherBinary();
    const char* only = std::getenv("VEX_ATTACK_ONLY");  // a part of one case's name
    for (const Case& test : cases) {
        if (only != nullptr && std::string(test.name).find(only) == std::string::npos) continue;
        if (test.exhaustsDescriptors && !kCanRunOutOfDescriptors) {
            std::printf("[%s] left out in the sanitizer build\n", test.name);
            continue;
        }
        SCOPED_TRACE(test.name);
        std::vector<std::string> args = {"--port", "0", "--web-root", webRoot.string(), "--max-connections", "64"};
        args.insert(args.end(), test.settings.begin(), test.settings.end());
        if (!otherBuild) args.insert(args.end(), test.newSettings.begin(), test.newSettings.end());
        if (const char* extra = std::getenv("VEX_ATTACK_SETTINGS")) {
            for (std::string word; const char c : std::string(extra) + " ") {
                if (c != ' ') {
                    word += c;
                } else if (!word.empty()) {
                    args.push_back(word);
                    word.clear();
                }
            }
        }
        ServerProcess server({args, test.openFiles, true, true});
        ASSERT_NE(server.Port(), 0) << "the server did not start: " << server.Log();
        HealthyRoom room;
        ASSERT_TRUE(room.Start(server.Port()));
        std::this_thread::sleep_for(200ms);
        MemorySampler memory(server.Pid());
        Context context{server, room, {}, true, {}, false};
        test.attack(context);
        room.Stop();
        memory.Stop();
        const double p50 = room.Quantile(0.5), p99 = room.Quantile(0.99), worst = room.Quantile(1.0);
        std::printf("[%s]\n  attack: %s\n", test.name, context.outcome.c_str());
        if (context.checkArrival) {
            std::printf("  new player: %s in %.0f ms\n",
                        context.arrival.welcomed   ? "welcomed"
                        : context.arrival.answered ? "refused with 503"
                                                   : "no answer",
                        context.arrival.ms);
        }
        std::printf("  healthy room: %zu calls served, %d lost, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", room.Served(),
                    room.Lost(), p50, p99, worst);
        std::printf("  server memory: %ld KiB before, peak %ld KiB (+%ld KiB)\n", memory.Base(), memory.Peak(),
                    memory.Peak() - memory.Base());
        std::fflush(stdout);
        EXPECT_TRUE(context.attackOk) << context.outcome;
        if (HasFailure()) std::printf("  server log:\n%s\n", server.Log().substr(0, 4000).c_str());
        if (context.checkArrival) {
            EXPECT_TRUE(context.arrival.answered && context.arrival.ms < 1000);
        }
        EXPECT_EQ(room.Lost(), 0);
        EXPECT_GT(room.Served(), 20u);
        EXPECT_LT(p99, test.maxP99Ms * (kScale < 1 ? 3 : 1));
        EXPECT_LT(memory.Peak() - memory.Base(), test.maxGrowthKiB);
    }
    fs::remove_all(webRoot);
}

// Slow request heads from many addresses, each under the per-address cap, kept at `count` open: one
// that the server drops is dialled again at once from the same address, and every second each open
// one trickles one more byte of its head.
class Slowloris {
public:
    Slowloris(std::uint16_t port, int count, int sources) : port_(port), sources_(sources) {
        for (int i = 0; i < count; ++i) Open(i);
        thread_ = std::thread([this] { Loop(); });
    }
    ~Slowloris() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (const pollfd& p : fds_) {
            if (p.fd >= 0) ::close(p.fd);
        }
    }
    long Redials() const { return redials_; }
    // Connections whose head is under way right now.
    int Held() const { return held_; }

private:
    void Open(int i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (static_cast<std::size_t>(i) >= fds_.size()) fds_.resize(i + 1, pollfd{-1, 0, 0});
        if (fd < 0) return;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_IP, 24 /* IP_BIND_ADDRESS_NO_PORT */, &one, sizeof one);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl((127u << 24) | static_cast<unsigned>(2 + i % sources_));
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
            ::close(fd);
            return;
        }
        fds_[i] = pollfd{fd, POLLOUT, 0};
    }
    void Loop() {
        auto nextTrickle = Clock::now() + 1s;
        while (!stop_) {
            ::poll(fds_.data(), fds_.size(), 20);
            int held = 0;
            for (std::size_t i = 0; i < fds_.size(); ++i) {
                pollfd& p = fds_[i];
                if (p.fd < 0) {
                    Open(static_cast<int>(i));
                    continue;
                }
                if ((p.revents & POLLOUT) != 0 && (p.events & POLLOUT) != 0) {
                    // Connected: the start of a request whose head never ends.
                    (void)::send(p.fd, kHalfOpen, std::strlen(kHalfOpen), MSG_NOSIGNAL);
                    p.events = POLLIN;
                } else if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                    // Answered or dropped: dial again.
                    ::close(p.fd);
                    p.fd = -1;
                    ++redials_;
                    Open(static_cast<int>(i));
                    continue;
                }
                if (p.events == POLLIN) ++held;
            }
            held_ = held;
            if (Clock::now() >= nextTrickle) {
                nextTrickle += 1s;
                for (const pollfd& p : fds_) {
                    if (p.fd >= 0 && p.events == POLLIN) (void)::send(p.fd, "x", 1, MSG_NOSIGNAL);
                }
            }
        }
    }

    std::uint16_t port_;
    int sources_;
    std::vector<pollfd> fds_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<long> redials_{0};
    std::atomic<int> held_{0};
};

// A distributed slowloris takes every page slot; a fresh player who sends its request promptly still
// gets in (connect, upgrade, welcome) within 2 s, and a healthy room keeps its pace.
TEST(FrontUnderAttack, FreshPlayersGetInWhileSlowHeadsFromManyAddressesHoldEverySlot) {
    const int heads = Scaled(4096);
    const int sources = 200;
    // The attacker's sockets, the test's own and the server's.
    const std::size_t openFiles = ResourceLimits::RaiseOpenFiles(2 * heads + 1024);
    if (openFiles < static_cast<std::size_t>(heads) + 256) {
        GTEST_SKIP() << "the open-file limit (" << openFiles << ") is too low for " << heads << " connections";
    }
    const fs::path webRoot = MakeWebRoot(1 << 16);
    std::vector<std::string> args = {"--port", "0", "--web-root", webRoot.string(), "--max-connections", "256"};
    if (!ServerProcess::OtherBinary()) {
        args.insert(args.end(), {"--max-page-connections", std::to_string(heads)});
    }
    ServerProcess server({args, static_cast<std::size_t>(heads) + 1024, true, true});
    ASSERT_NE(server.Port(), 0) << "the server did not start: " << server.Log();
    HealthyRoom room;
    ASSERT_TRUE(room.Start(server.Port()));

    Slowloris attack(server.Port(), heads, sources);
    // Until the attack holds nearly every slot (bounded).
    for (int i = 0; i < 100 && attack.Held() < heads * 9 / 10; ++i) std::this_thread::sleep_for(50ms);
    const int heldAtStart = attack.Held();
    room.Restart();
    std::vector<double> arrivals;
    int welcomed = 0;
    int leastHeld = heads;
    const auto end = Clock::now() + 6s;
    while (Clock::now() < end) {
        const Arrival a = NewPlayer(server.Port());
        arrivals.push_back(a.ms);
        welcomed += a.welcomed ? 1 : 0;
        leastHeld = std::min(leastHeld, attack.Held());
        std::this_thread::sleep_for(100ms);
    }
    const long redials = attack.Redials();
    room.Stop();
    std::sort(arrivals.begin(), arrivals.end());
    const double arrivalP99 =
        arrivals[std::min(arrivals.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(arrivals.size())))];
    const double roomP99 = room.Quantile(0.99);
    std::printf("[slow request heads from %d addresses, %d held]\n", sources, heads);
    std::printf("  attack: %d heads held at the start, at least %d while players arrived; %ld redials\n", heldAtStart,
                leastHeld, redials);
    std::printf(
        "  fresh players: %d of %zu welcomed; connect + upgrade + welcome p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
        welcomed, arrivals.size(), arrivals[arrivals.size() / 2], arrivalP99, arrivals.back());
    std::printf("  healthy room: %zu calls served, %d lost, p50 %.2f ms, p99 %.2f ms\n", room.Served(), room.Lost(),
                room.Quantile(0.5), roomP99);
    std::fflush(stdout);
    EXPECT_GE(heldAtStart, heads * 9 / 10) << "the attack never held the slots";
    EXPECT_EQ(welcomed, static_cast<int>(arrivals.size()));
    EXPECT_LE(arrivalP99, 2000);
    EXPECT_EQ(room.Lost(), 0);
    EXPECT_LE(roomP99, 50 * (kScale < 1 ? 3 : 1));
    if (HasFailure()) std::printf("  server log:\n%s\n", server.Log().substr(0, 4000).c_str());
    fs::remove_all(webRoot);
}

}  // namespace
}  // namespace vex::server::test
