// Load tool for the room server: K rooms of four players over loopback with the traffic of a real
// match, then the same pattern through Redis pub/sub as a baseline. Server CPU comes from
// /proc/PID/stat of the server process (--server-pid, or the process listening on the port).
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "LatencyHistogram.h"
#include "LoadPlan.h"
#include "LoadWorker.h"
#include "MatchmakingRun.h"
#include "ProcessProbe.h"
#include "RedisProcess.h"
#include "server/ResourceLimits.h"

namespace {

using vex::server::LatencyHistogram;
using vex::server::LoadPlan;
using vex::server::LoadWorker;
using vex::server::ProcessProbe;

// Settings of a run, filled by Parse and then passed down. A pid of -1 means the process is looked
// up by its listening port, and a redisPort of 0 means the tool starts its own redis-server.
// roomsPerPublisher, extraPorts and extraPids have no command-line option: main adjusts the first,
// Ramp fills the other two.
struct Options {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8080;
    std::string path = "/ws";
    int rooms = 100;
    double seconds = 10;
    double warmup = 2;
    int workers = 4;
    int sourceAddresses = 16;
    bool json = false;
    bool redis = true;
    std::string redisHost;
    std::uint16_t redisPort = 0;
    pid_t serverPid = -1;
    pid_t redisPid = -1;
    bool ramp = false;
    double rampP99Ms = 10;
    double rampFactor = 1.5;
    int matchmaking = 0;               // players of the matchmaking run (0: none)
    std::vector<std::string> cluster;  // its servers
    int searches = 16;                 // searches under way per worker
    int burst = 64;                    // matchmaking: players arriving at one instant (0: spread only)
    int roomsPerPublisher = 1;         // Redis baseline: rooms sharing a publishing connection
    // A cluster ramp: the further servers (same host as --server) the rooms are spread over, and
    // their processes, whose CPU and heap count with the first one's.
    std::vector<std::uint16_t> extraPorts;
    std::vector<pid_t> extraPids;
};

// Result of one Drive call, summed over its client processes. An empty memorySource marks
// bytesPerConnection as unknown, and targetDied marks the CPU figures as not measured; PrintHuman
// tests both before it shows those numbers.
struct Figures {
    int rooms = 0;
    int connections = 0;
    std::uint64_t errors = 0;
    std::uint64_t delivered = 0;
    double cpuSeconds = 0;
    double deliveredPerCpuSecond = 0;
    double p50 = 0, p99 = 0, p999 = 0;
    double bytesPerConnection = 0;
    const char* memorySource = "";  // where bytesPerConnection comes from
    bool targetDied = false;
    std::vector<std::string> firstErrors;
};

const char* kUsage =
    "usage: vexolune-loadtest --server ws://127.0.0.1:PORT/ws [options]\n"
    "  --rooms K             rooms of four players (default 100)\n"
    "  --seconds S           length of the measuring window (default 10)\n"
    "  --warmup S            traffic before the window (default 2)\n"
    "  --workers N           client threads (default 4)\n"
    "  --source-addresses N  loopback source addresses 127.0.0.2.. to spread the clients over (default 16)\n"
    "  --server-pid PID      the server process (default: the process listening on the port)\n"
    "  --redis HOST:PORT     a running loopback Redis for the baseline (default: start redis-server)\n"
    "  --redis-pid PID       its process (default: the process listening on its port)\n"
    "  --no-redis            skip the Redis baseline\n"
    "  --json                print one JSON line\n"
    "  --ramp                capacity: start at --rooms and grow by --ramp-factor (default 1.5) per\n"
    "                        window until the p99 passes --ramp-p99-ms (default 10) or a step has errors\n"
    "  --matchmaking N       matchmaking instead: N players join-random into rooms of four (creating one\n"
    "                        when nothing fits), first all on the --server, then spread over --cluster\n"
    "  --cluster URL,URL...  the cluster's servers (ws://127.0.0.1:PORT/ws each; default: --server alone)\n"
    "                        (with --ramp: the rooms are spread over them, CPU and memory summed)\n"
    "  --searches K          players searching at once per worker (default 16)\n"
    "  --burst B             matchmaking: also players in bursts of B asking at one instant, after the\n"
    "                        spread runs (default 64; 0: spread only)\n"
    "Only loopback addresses are accepted.\n"
    "Figures: deliveries are messages received by the clients inside the window; CPU is the server's\n"
    "user+system time from /proc/PID/stat over the window; memory per connection is the growth of the\n"
    "server's heap in use (its /status counters) from before any client connected to the end of the\n"
    "window, / connections (RSS growth when /status is not there); latency is receive time minus the\n"
    "send time carried in each call. Redis: one subscriber connection per player on the room's channel,\n"
    "the room's players publishing through one shared connection.\n";

bool IsLoopback(std::string& host) {
    if (host == "localhost") host = "127.0.0.1";
    unsigned a, b, c, d;
    char tail;
    return std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a == 127 && b < 256 && c < 256 &&
           d < 256;
}

bool ParseHostPort(const std::string& text, std::string& host, std::uint16_t& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    const long p = std::strtol(text.c_str() + colon + 1, nullptr, 10);
    if (p <= 0 || p > 65535) return false;
    port = static_cast<std::uint16_t>(p);
    return IsLoopback(host);
}

// Flags without a value are tested first, because value() in the middle of the chain consumes the
// next argument for every option below it. A new flag therefore belongs above that branch, and a
// new option with a value below it. An unknown option in last place fails there for lack of a
// value; elsewhere it reaches the final branch. The range check after the loop sees the settings
// only once all arguments are read.
bool Parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--json") {
            o.json = true;
        } else if (arg == "--no-redis") {
            o.redis = false;
        } else if (arg == "--ramp") {
            o.ramp = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (!value(v)) {
            error = "option " + arg + " needs a value (or is unknown)";
            return false;
        } else if (arg == "--server") {
            const std::string prefix = "ws://";
            if (v.rfind(prefix, 0) != 0) {
                error = "--server must look like ws://127.0.0.1:PORT/ws";
                return false;
            }
            std::string rest = v.substr(prefix.size());
            const std::size_t slash = rest.find('/');
            o.path = slash == std::string::npos ? "/" : rest.substr(slash);
            if (!ParseHostPort(rest.substr(0, slash), o.host, o.port)) {
                error = "--server must name a loopback address (127.x.x.x or localhost) and a port";
                return false;
            }
        } else if (arg == "--matchmaking") {
            o.matchmaking = std::atoi(v.c_str());
            if (o.matchmaking < 4 || o.matchmaking > 20000) {
                error = "--matchmaking takes 4 to 20000 players";
                return false;
            }
        } else if (arg == "--burst") {
            o.burst = std::atoi(v.c_str());
            if (o.burst < 0 || o.burst > 1000) {
                error = "--burst takes 0 to 1000";
                return false;
            }
        } else if (arg == "--searches") {
            o.searches = std::atoi(v.c_str());
            if (o.searches < 1 || o.searches > 1000) {
                error = "--searches takes 1 to 1000";
                return false;
            }
        } else if (arg == "--cluster") {
            std::size_t from = 0;
            // When no further comma is found, min() yields v.size() and from becomes size + 1,
            // which ends the loop. The <= lets an empty last item reach the check, so a trailing
            // comma is rejected instead of ignored.
            while (from <= v.size()) {
                const std::size_t comma = std::min(v.find(',', from), v.size());
                std::string url = v.substr(from, comma - from);
                std::string host;
                std::uint16_t port = 0;
                const std::string rest = url.rfind("ws://", 0) == 0 ? url.substr(5) : std::string();
                if (rest.empty() || !ParseHostPort(rest.substr(0, rest.find('/')), host, port)) {
                    error = "--cluster takes loopback addresses ws://127.0.0.1:PORT/ws separated by commas";
                    return false;
                }
                o.cluster.push_back(url);
                from = comma + 1;
            }
        } else if (arg == "--rooms") {
            o.rooms = std::atoi(v.c_str());
        } else if (arg == "--seconds") {
            o.seconds = std::atof(v.c_str());
        } else if (arg == "--warmup") {
            o.warmup = std::atof(v.c_str());
        } else if (arg == "--workers") {
            o.workers = std::atoi(v.c_str());
        } else if (arg == "--source-addresses") {
            o.sourceAddresses = std::atoi(v.c_str());
        } else if (arg == "--ramp-p99-ms") {
            o.rampP99Ms = std::atof(v.c_str());
        } else if (arg == "--ramp-factor") {
            o.rampFactor = std::atof(v.c_str());
        } else if (arg == "--server-pid") {
            o.serverPid = static_cast<pid_t>(std::atoi(v.c_str()));
        } else if (arg == "--redis-pid") {
            o.redisPid = static_cast<pid_t>(std::atoi(v.c_str()));
        } else if (arg == "--redis") {
            if (!ParseHostPort(v, o.redisHost, o.redisPort)) {
                error = "--redis must be a loopback HOST:PORT";
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    // Bounded runs only.
    if (o.rooms < 1 || o.rooms > 50000 || o.seconds <= 0 || o.seconds > 600 || o.warmup < 0 || o.warmup > 60 ||
        o.workers < 1 || o.workers > 64 || o.sourceAddresses < 1 || o.sourceAddresses > 250 || o.rampP99Ms <= 0 ||
        o.rampFactor < 1.05 || o.rampFactor > 10) {
        error =
            "values out of range (rooms 1..50000, seconds up to 600, warmup up to 60, workers 1..64, ramp factor "
            "1.05..10)";
        return false;
    }
    return true;
}

// The room server's heap bytes in use from its /status page (loopback only), or -1.
std::int64_t ServerHeapBytes(const std::string& host, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET /status HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char chunk[2048];
            ssize_t n;
            while (reply.size() < 65536 && (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0) reply.append(chunk, n);
        }
    }
    ::close(fd);
    // The number starts 12 characters after the match, the length of the quoted key with its
    // colon. Only a 200 answer counts; another status or an empty reply gives -1, which Drive
    // takes as no figure.
    const std::size_t at = reply.find("\"heapBytes\":");
    if (reply.rfind("HTTP/1.1 200", 0) != 0 || at == std::string::npos) return -1;
    const long long heap = std::atoll(reply.c_str() + at + 12);
    return heap > 0 ? heap : -1;  // 0: an allocator that does not count (a sanitizer build)
}

void SleepUntil(std::int64_t us) {
    const std::int64_t now = LoadPlan::NowUs();
    if (us > now) std::this_thread::sleep_for(std::chrono::microseconds(us - now));
}

// Reads one byte at a time so that nothing after the newline is taken from the pipe; the next call
// then starts at the next line without a shared buffer. False means the deadline passed, the
// writer closed its end or the read failed, and line may then hold a partial text.
bool ReadLine(int fd, std::string& line, std::int64_t deadlineUs) {
    line.clear();
    for (;;) {
        const std::int64_t left = deadlineUs - LoadPlan::NowUs();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of at most 1 s and rechecks the deadline after each, also when a signal
        // interrupts poll. The + 1 rounds up: with 400 us left, 400 / 1000 is 0 and would make the
        // loop spin, so it waits 1 ms.
        if (::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left / 1000 + 1, 1000))) <= 0) continue;
        char c;
        if (::read(fd, &c, 1) != 1) return false;
        if (c == '\n') return true;
        line.push_back(c);
    }
}

// Carries on after short writes and gives up silently at the first failure. main ignores SIGPIPE,
// so writing to a process that has gone returns an error here instead of killing the writer; the
// reading side notices missing lines through ReadLine.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// A child process drives its share of the rooms (rooms r with r % processes == index), so that the
// clients' descriptors spread over processes. It reports "ready", waits for the time marks, runs,
// and reports its counts and histogram.
[[noreturn]] void ChildMain(const Options& o, LoadPlan::Target target, const std::string& host, std::uint16_t port,
                            int index, int processes, int threads, int in, int out) {
    LoadPlan plan;
    plan.target = target;
    plan.host = host;
    plan.port = port;
    plan.path = o.path;
    plan.rooms = o.rooms;
    // Workers are numbered across all processes: with 2 processes of 3 threads, process 1 holds
    // workers 3, 4 and 5 of 6.
    plan.workers = threads * processes;
    plan.sourceAddresses = o.sourceAddresses;
    plan.roomsPerPublisher = o.roomsPerPublisher;
    if (target == LoadPlan::Target::RoomServer) plan.extraPorts = o.extraPorts;
    std::vector<std::unique_ptr<LoadWorker>> workers;
    for (int w = 0; w < threads; ++w) workers.push_back(std::make_unique<LoadWorker>(plan, index * threads + w));
    int mine = 0;
    // Deals this process's rooms to its threads in turn and counts them in mine. With 10 rooms, 2
    // processes and 2 threads, process 1 takes rooms 1, 3, 5, 7 and 9: thread 0 gets 1, 5, 9 and
    // thread 1 gets 3, 7. The rooms are added before Launch.
    for (int r = index; r < o.rooms; r += processes) workers[static_cast<std::size_t>(mine++ % threads)]->AddRoom(r);
    for (auto& w : workers) w->Launch();

    // Allows 30 s plus 10 ms per room of this process, so 35 s for 500 rooms. Drive waits 60 s
    // plus 20 ms per room of the whole run, so a child that runs into this limit still has time to
    // report.
    const std::int64_t setupDeadline = LoadPlan::NowUs() + static_cast<std::int64_t>((30.0 + mine / 100.0) * 1e6);
    int ready = 0, failed = 0;
    while (LoadPlan::NowUs() < setupDeadline) {
        ready = failed = 0;
        for (auto& w : workers) {
            ready += w->ReadyRooms();
            failed += w->FailedRooms();
        }
        if (ready + failed >= mine) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    WriteAll(out, "ready " + std::to_string(ready) + " " + std::to_string(failed) + " " + std::to_string(mine) + "\n");

    std::string line;
    long long start = 0, windowStart = 0, windowEnd = 0;
    // Without time marks there is nothing to measure. The process leaves without a report, and
    // Drive counts it as one that did not finish.
    if (!ReadLine(in, line, LoadPlan::NowUs() + 600'000'000) ||
        std::sscanf(line.c_str(), "go %lld %lld %lld", &start, &windowStart, &windowEnd) != 3) {
        for (auto& w : workers) w->Shutdown();
        std::_Exit(1);
    }
    // The marks are absolute NowUs values chosen by the parent. The window is filled in before
    // trafficStartUs, so its bounds are in place by the time the start mark is written.
    plan.windowStartUs = windowStart;
    plan.windowEndUs = windowEnd;
    plan.trafficStartUs = start;
    SleepUntil(windowEnd);
    plan.stopSending = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // let the last deliveries arrive

    LatencyHistogram latency;
    std::uint64_t delivered = 0, expected = 0, received = 0, errors = 0;
    std::vector<std::string> texts;
    for (auto& w : workers) {
        // Each worker is shut down before its Outcome is read, so that the counts no longer change
        // while they are added up.
        w->Shutdown();
        const auto& r = w->Outcome();
        delivered += r.delivered;
        expected += r.expected;
        received += r.received;
        errors += r.errors;
        latency.Merge(r.latency);
        for (const auto& e : r.firstErrors) texts.push_back(e);
    }
    // Rooms neither ready nor failed at the deadline count as four errors each, one per player:
    // with 50 rooms, 47 ready and 1 failed, 2 are left and add 8 errors. Failed rooms are not
    // added here.
    const int unready = mine - ready - failed;
    errors += static_cast<std::uint64_t>(unready) * 4;
    if (unready > 0) texts.push_back(std::to_string(unready) + " rooms not ready in time");
    // The order of fields must match the sscanf in Drive: delivered, expected, received, errors,
    // connections. Connections are taken as four per ready room. The closing end line tells Drive
    // that the report was not cut off.
    std::string report = "result " + std::to_string(delivered) + " " + std::to_string(expected) + " " +
                         std::to_string(received) + " " + std::to_string(errors) + " " + std::to_string(ready * 4) +
                         "\n";
    report += "hist " + latency.Encode() + "\n";
    for (std::size_t i = 0; i < texts.size() && i < 5; ++i) {
        std::string t = texts[i];
        for (char& c : t) {
            if (c == '\n') c = ' ';
        }
        report += "error " + t + "\n";
    }
    report += "end\n";
    WriteAll(out, report);
    // _Exit skips destructors, exit handlers and any stdio buffers copied from the parent by fork;
    // the report has already gone out through write.
    std::_Exit(0);
}

// One run of the whole pattern against one target; `pid` is the process whose CPU and memory are read.
Figures Drive(const Options& o, LoadPlan::Target target, const std::string& host, std::uint16_t port, pid_t pid,
              std::size_t openFiles) {
    // Each process keeps its clients' descriptors under its own open-file limit.
    const int perRoom = target == LoadPlan::Target::Redis ? 5 : 4;
    // openFiles must be above 512, since the subtraction is unsigned. With 4096 files and 4 per
    // room, (4096 - 512) / 4 = 896 rooms fit a process, so 2000 rooms need 3 processes, and 4
    // workers become 2 threads in each, 6 in all. As roomsPerProcess is at least 1, there are no
    // more processes than rooms and each gets at least one.
    const int roomsPerProcess =
        std::max<int>(1, static_cast<int>((openFiles - 512) / static_cast<std::size_t>(perRoom)));
    const int processes = (o.rooms + roomsPerProcess - 1) / roomsPerProcess;
    const int threads = std::max(1, (o.workers + processes - 1) / processes);

    // The servers measured: the one given, and on a cluster ramp the others too (sums over them).
    const bool cluster = target == LoadPlan::Target::RoomServer && !o.extraPorts.empty();
    // Applies of to the first server and, on a cluster, to each further one. A negative value
    // means unknown and is returned at once, so a partial sum never passes for a total. Ports and
    // pids are paired by index; a port without a pid is tried with -1.
    auto sumOver = [&](auto&& of) {
        auto total = of(pid, port);
        if (total < 0 || !cluster) return total;
        for (std::size_t i = 0; i < o.extraPorts.size(); ++i) {
            const auto one = of(i < o.extraPids.size() ? o.extraPids[i] : pid_t(-1), o.extraPorts[i]);
            if (one < 0) return one;
            total += one;
        }
        return total;
    };
    auto cpuNow = [&] {
        return sumOver([](pid_t p, std::uint16_t) { return p > 0 ? ProcessProbe::CpuSeconds(p) : -1.0; });
    };
    auto rssNow = [&] {
        return sumOver(
            [](pid_t p, std::uint16_t) { return p > 0 ? ProcessProbe::ResidentBytes(p) : std::int64_t{-1}; });
    };
    auto heapNow = [&] { return sumOver([&](pid_t, std::uint16_t p) { return ServerHeapBytes(host, p); }); };
    // Both idle readings come before any fork, so they include none of this run's clients and can
    // serve as the base for the growth per connection.
    const std::int64_t idleRss = pid > 0 ? rssNow() : -1;
    const bool roomServer = target == LoadPlan::Target::RoomServer;
    const std::int64_t idleHeap = roomServer ? heapNow() : -1;
    struct Child {
        pid_t pid;
        int to;
        int from;
    };
    std::vector<Child> children;
    // Output still buffered would be copied into every child by fork, so it is written out first.
    std::fflush(stdout);
    for (int i = 0; i < processes; ++i) {
        int down[2], up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0) break;
        pid_t child = ::fork();
        if (child == 0) {
            ::close(down[1]);
            ::close(up[0]);
            // fork also copies the parent's pipe ends for the earlier children. Left open here,
            // they would keep a writer on a sibling's down pipe, and that sibling would wait for
            // its deadline instead of seeing end of file when the parent goes away.
            for (const auto& c : children) {
                ::close(c.to);
                ::close(c.from);
            }
            ChildMain(o, target, host, port, i, processes, threads, down[0], up[1]);
        }
        ::close(down[0]);
        ::close(up[1]);
        // With its copy of up[1] closed, the parent holds no writer on that pipe, so ReadLine sees
        // a dead child as end of file instead of waiting for the deadline.
        children.push_back({child, down[1], up[0]});
    }

    Figures setup;
    int ready = 0;
    const std::int64_t setupDeadline = LoadPlan::NowUs() + static_cast<std::int64_t>((60.0 + o.rooms / 50.0) * 1e6);
    std::string line;
    for (const auto& c : children) {
        int r = 0, failed = 0, mine = 0;
        if (ReadLine(c.from, line, setupDeadline) &&
            std::sscanf(line.c_str(), "ready %d %d %d", &r, &failed, &mine) == 3) {
            ready += r;
        } else {
            setup.firstErrors.push_back("a client process did not report");
        }
    }

    // The lead of 200 ms leaves the children time to read the marks before traffic starts. With a
    // warm-up of 2 s and 10 s of measuring, the window runs from start + 2,000,000 to start +
    // 12,000,000 us.
    const std::int64_t start = LoadPlan::NowUs() + 200'000;
    const std::int64_t windowStart = start + static_cast<std::int64_t>(o.warmup * 1e6);
    const std::int64_t windowEnd = windowStart + static_cast<std::int64_t>(o.seconds * 1e6);
    const std::string go =
        "go " + std::to_string(start) + " " + std::to_string(windowStart) + " " + std::to_string(windowEnd) + "\n";
    for (const auto& c : children) WriteAll(c.to, go);

    SleepUntil(windowStart);
    const double cpuBefore = pid > 0 ? cpuNow() : -1;
    SleepUntil(windowEnd);
    // CPU time is read first at the window's end: the /status requests behind heapNow cost the
    // server work that would otherwise count as load. The children hold their clients for another
    // 1.5 s, so the memory readings that follow are meant to see the loaded server.
    const double cpuAfter = pid > 0 ? cpuNow() : -1;
    const std::int64_t loadRss = pid > 0 ? rssNow() : -1;
    const std::int64_t loadHeap = roomServer && idleHeap > 0 ? heapNow() : -1;
    Figures f;
    // A process gone by the end of the window has no CPU time to read: say so instead of a figure.
    f.targetDied = pid > 0 && (cpuBefore < 0 || cpuAfter < 0 || !ProcessProbe::Alive(pid));

    f.rooms = o.rooms;
    f.firstErrors = setup.firstErrors;
    if (f.targetDied) {
        // The text goes in front because Ramp names firstErrors.front() as the reason a step
        // failed.
        f.errors += 1;
        f.firstErrors.insert(f.firstErrors.begin(),
                             "the process under test (pid " + std::to_string(pid) + ") died during the window");
    }
    LatencyHistogram latency;
    std::uint64_t expected = 0, received = 0;
    // One deadline of 60 s covers all children; it includes the 1.5 s they wait for late
    // deliveries before they report.
    const std::int64_t resultDeadline = LoadPlan::NowUs() + 60'000'000;
    for (const auto& c : children) {
        bool ended = false;
        while (ReadLine(c.from, line, resultDeadline)) {
            unsigned long long d, e, r, err;
            int conns;
            if (std::sscanf(line.c_str(), "result %llu %llu %llu %llu %d", &d, &e, &r, &err, &conns) == 5) {
                f.delivered += d;
                expected += e;
                received += r;
                f.errors += err;
                f.connections += conns;
            } else if (line.rfind("hist ", 0) == 0) {
                latency.Decode(line.substr(5));
            } else if (line.rfind("error ", 0) == 0) {
                if (f.firstErrors.size() < 5) f.firstErrors.push_back(line.substr(6));
            } else if (line == "end") {
                ended = true;
                break;
            }
        }
        // Without the end line the report may be cut short, so the run counts an error even if a
        // result line came through.
        if (!ended) {
            f.errors += 1;
            f.firstErrors.push_back("a client process did not finish");
        }
        ::close(c.to);
        ::close(c.from);
        int status = 0;
        ::waitpid(c.pid, &status, 0);
    }
    // When the result lines brought no connections, the count falls back to the ready rooms
    // reported earlier, four players each.
    if (ready * 4 != f.connections && f.connections == 0) f.connections = ready * 4;
    // Each missing delivery is an error of its own: 4000 expected and 3990 received add 10.
    if (expected > received) {
        f.errors += expected - received;
        f.firstErrors.push_back(std::to_string(expected - received) + " deliveries lost");
    }
    f.cpuSeconds = f.targetDied ? 0 : cpuAfter - cpuBefore;
    f.deliveredPerCpuSecond =
        (!f.targetDied && cpuBefore >= 0 && f.cpuSeconds > 0) ? static_cast<double>(f.delivered) / f.cpuSeconds : 0;
    f.p50 = latency.QuantileMs(0.50);
    f.p99 = latency.QuantileMs(0.99);
    f.p999 = latency.QuantileMs(0.999);
    // The heap count first: resident memory of a server used before stays high after its crowd left,
    // and new connections reuse it without growing it.
    if (f.connections > 0 && !f.targetDied && idleHeap > 0 && loadHeap > 0) {
        // For example, 10,000,000 bytes idle and 18,000,000 under load over 400 connections give
        // 20,000 bytes each.
        f.bytesPerConnection = static_cast<double>(loadHeap - idleHeap) / f.connections;
        f.memorySource = "heap in use, from the server's /status";
    } else if (f.connections > 0 && !f.targetDied && idleRss >= 0 && loadRss > idleRss) {
        f.bytesPerConnection = static_cast<double>(loadRss - idleRss) / f.connections;
        f.memorySource = "resident memory growth";
    }
    return f;
}

void PrintHuman(const char* what, const Figures& f, double seconds) {
    std::printf("%s: %d rooms, %d connections, %llu errors\n", what, f.rooms, f.connections,
                static_cast<unsigned long long>(f.errors));
    for (const auto& e : f.firstErrors) std::printf("  error: %s\n", e.c_str());
    if (f.targetDied) {
        std::printf("  delivered %llu messages in %.1f s; no CPU figure: the process under test died\n",
                    static_cast<unsigned long long>(f.delivered), seconds);
    } else {
        std::printf(
            "  delivered %llu messages in %.1f s (%.0f/s), server CPU %.2f s -> %.0f delivered per CPU-second\n",
            static_cast<unsigned long long>(f.delivered), seconds, f.delivered / seconds, f.cpuSeconds,
            f.deliveredPerCpuSecond);
    }
    std::printf("  fan-out latency p50 %.3f ms, p99 %.3f ms, p99.9 %.3f ms\n", f.p50, f.p99, f.p999);
    if (f.memorySource[0] != '\0') {
        std::printf("  server memory per connection %.0f bytes (%s)\n", f.bytesPerConnection, f.memorySource);
    } else if (!f.targetDied) {
        std::printf("  server memory per connection unknown (no /status counters, and resident memory did not grow)\n");
    }
}

// Capacity: windows of growing load until the p99 passes the bound; the figure is the last load under it.
int Ramp(Options o, pid_t serverPid) {
    // On a cluster, the rooms are spread over its servers (the first is --server's own place).
    if (!o.cluster.empty()) {
        // The first URL replaces the port and pid that came with --server; the rest go to
        // extraPorts and extraPids, which must grow together because Drive pairs them by index.
        // Only host and port are taken from each URL; the path stays that of --server.
        for (std::size_t i = 0; i < o.cluster.size(); ++i) {
            std::string host;
            std::uint16_t port = 0;
            const std::string rest = o.cluster[i].substr(5);
            ParseHostPort(rest.substr(0, rest.find('/')), host, port);
            if (host != o.host) {
                std::fprintf(stderr, "vexolune-loadtest: a cluster ramp takes servers on --server's host (%s)\n",
                             o.host.c_str());
                return 2;
            }
            if (i == 0) {
                o.port = port;
                serverPid = ProcessProbe::FindListener(port);
                continue;
            }
            o.extraPorts.push_back(port);
            o.extraPids.push_back(ProcessProbe::FindListener(port));
        }
        if (!o.json)
            std::printf("cluster ramp over %zu servers (rooms spread in turn; CPU and memory summed)\n",
                        o.cluster.size());
    }
    int passed = 0;
    double passedP99 = 0, passedDeliveries = 0, passedCpu = 0;
    int failedAt = 0;
    bool failedOnErrors = false;
    std::string why;
    for (int rooms = o.rooms; rooms <= 50000;) {
        o.rooms = rooms;
        // Each step needs more descriptors than the last, so the limit is raised again: 4 per room
        // plus 1024, or 1624 for 150 rooms. Drive spreads the clients over more processes when one
        // cannot hold them.
        const std::size_t limit =
            vex::server::ResourceLimits::RaiseOpenFiles(static_cast<std::size_t>(rooms) * 4 + 1024);
        const Figures f = Drive(o, LoadPlan::Target::RoomServer, o.host, o.port, serverPid, limit);
        std::printf(
            "ramp: %d rooms: %.0f deliveries/s, p50 %.3f ms, p99 %.3f ms, %llu errors, server CPU %.2f s in %.1f s\n",
            rooms, static_cast<double>(f.delivered) / o.seconds, f.p50, f.p99,
            static_cast<unsigned long long>(f.errors), f.cpuSeconds, o.seconds);
        std::fflush(stdout);
        // A p99 equal to the bound still passes: with 10 ms allowed, 10.0 goes on and 10.1 stops.
        // An error ends the ramp even at low latency, and failedOnErrors records that case so the
        // result is printed as a lower bound.
        if (f.errors > 0 || f.p99 > o.rampP99Ms) {
            failedAt = rooms;
            failedOnErrors = f.errors > 0 && f.p99 <= o.rampP99Ms;
            why = f.errors > 0 ? (f.firstErrors.empty() ? std::string("errors") : f.firstErrors.front())
                               : "p99 " + std::to_string(f.p99) + " ms";
            break;
        }
        passed = rooms;
        passedP99 = f.p99;
        passedDeliveries = static_cast<double>(f.delivered) / o.seconds;
        passedCpu = f.cpuSeconds / o.seconds;
        // The product is truncated, so 100 rooms at 1.5 go to 150, 225 and 337. Where that gives
        // no growth, as for 10 rooms at 1.05 (10.5 becomes 10), one room is added so that the loop
        // always advances.
        const int next = static_cast<int>(rooms * o.rampFactor);
        rooms = next > rooms ? next : rooms + 1;
    }
    if (passed == 0) {
        std::printf("capacity: below %d rooms (p99 over %.1f ms or errors at the first step: %s)\n", o.rooms,
                    o.rampP99Ms, why.c_str());
        return 3;
    }
    // Ended by errors (a cap, a refused connection) rather than by latency: the figure is a floor.
    std::printf(
        "capacity: %s%d rooms of four (%d connections), %.0f deliveries/s at %.2f server cores, with p99 %.3f "
        "ms <= %.1f ms",
        failedOnErrors ? "at least " : "", passed, passed * 4, passedDeliveries, passedCpu, passedP99, o.rampP99Ms);
    // failedAt stays 0 when the ramp went past 50000 rooms without a failing step; then there is
    // no reason to print.
    if (failedAt > 0) std::printf("; at %d rooms: %s", failedAt, why.c_str());
    std::printf("\n");
    return 0;
}

}  // namespace

// Prints one run as a line of JSON or as text. Error texts appear in the text form only; in JSON
// the failed count stands for them.
void PrintMatchmaking(const char* label, int burst, const vex::server::MatchmakingRun::Figures& f, bool json) {
    if (json) {
        std::printf(
            "{\"run\":\"%s\",\"burst\":%d,\"servers\":%d,\"players\":%d,\"seated\":%d,\"failed\":%d,\"moved\":%d,"
            "\"rooms\":%d,\"filledRooms\":%d,\"joinsPerSecond\":%.0f,\"p50Ms\":%.3f,\"p99Ms\":%.3f}\n",
            label, burst, f.servers, f.players, f.seated, f.failed, f.moved, f.rooms, f.filledRooms, f.joinsPerSecond,
            f.p50Ms, f.p99Ms);
        return;
    }
    if (burst > 0) std::printf("bursts of %d players asking at one instant:\n", burst);
    std::printf("%s (%d server%s): %d of %d players seated in %.2f s = %.0f joins/s; %d moved to another server\n",
                label, f.servers, f.servers == 1 ? "" : "s", f.seated, f.players, f.seconds, f.joinsPerSecond, f.moved);
    std::printf("  rooms %d, of them filled to four %d (%.1f %%); join-random to seated p50 %.3f ms, p99 %.3f ms\n",
                f.rooms, f.filledRooms, f.rooms > 0 ? 100.0 * f.filledRooms / f.rooms : 0.0, f.p50Ms, f.p99Ms);
    for (const auto& e : f.firstErrors) std::printf("  error: %s\n", e.c_str());
}

// The same crowd of players against one server and then spread over the cluster.
int Matchmaking(const Options& o) {
    vex::server::ResourceLimits::RaiseOpenFiles(static_cast<std::size_t>(o.matchmaking) * 2 + 1024);
    const std::string single = "ws://" + o.host + ":" + std::to_string(o.port) + o.path;
    // Without --cluster the second run of each pair goes to the same single server.
    std::vector<std::string> cluster = o.cluster.empty() ? std::vector<std::string>{single} : o.cluster;
    int failed = 0;
    // The first pass spreads the players (burst 0), the second sends them in bursts. With --burst
    // 0 both would be the same, so the loop breaks after one.
    for (const int burst : {0, o.burst}) {
        const auto one = vex::server::MatchmakingRun({single}, o.matchmaking, o.workers, o.searches, burst).Run();
        PrintMatchmaking("one server", burst, one, o.json);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the run's rooms close
        const auto all = vex::server::MatchmakingRun(cluster, o.matchmaking, o.workers, o.searches, burst).Run();
        PrintMatchmaking("cluster", burst, all, o.json);
        failed += one.failed + all.failed;
        if (o.burst == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return failed == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    // Set before any fork, so the client processes inherit it; WriteAll depends on it in parent
    // and children.
    std::signal(SIGPIPE, SIG_IGN);
    Options o;
    std::string error;
    if (!Parse(argc, argv, o, error)) {
        std::fprintf(stderr, "vexolune-loadtest: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    const std::size_t connections = static_cast<std::size_t>(o.rooms) * 4;
    // Clients are spread over processes when one process's descriptors do not suffice.
    const std::size_t limit = vex::server::ResourceLimits::RaiseOpenFiles(connections + 1024);
    // Drive sets 512 descriptors aside before it divides the rest among rooms, so a limit near or
    // below that would leave none for clients.
    if (limit < 1024) {
        std::fprintf(stderr, "vexolune-loadtest: the open-file limit (%zu) is too low\n", limit);
        return 1;
    }

    if (o.matchmaking > 0) return Matchmaking(o);
    pid_t serverPid = o.serverPid > 0 ? o.serverPid : ProcessProbe::FindListener(o.port);
    if (serverPid <= 0)
        std::fprintf(stderr, "warning: server process not found; pass --server-pid for CPU and memory figures\n");
    if (!o.json)
        std::printf("room server at ws://%s:%u%s (pid %d)\n", o.host.c_str(), o.port, o.path.c_str(), serverPid);
    // A ramp ends the program here, so the Redis baseline does not run for it.
    if (o.ramp) return Ramp(o, serverPid);
    // The room server is measured before the tool starts its own redis-server, so the two do not
    // compete for the CPU during the window.
    Figures ws = Drive(o, LoadPlan::Target::RoomServer, o.host, o.port, serverPid, limit);
    if (!o.json) PrintHuman("room server", ws, o.seconds);

    Figures redis;
    bool haveRedis = false;
    std::size_t redisLimit = limit;
    if (o.redis) {
        vex::server::RedisProcess own;
        std::string host = o.redisHost;
        std::uint16_t port = o.redisPort;
        pid_t pid = o.redisPid;
        // Five connections a room (four subscribers and the room's publisher): the tool holds them,
        // and the redis-server it starts inherits its limit, so the limit is raised for them first
        // (as far as the hard limit, or /proc/sys/fs/nr_open for a privileged tool, allows). When
        // redis-server still cannot hold them (it keeps 32 descriptors for itself), rooms share
        // publishing connections; every player keeps its own subscriber.
        const std::size_t rooms = static_cast<std::size_t>(o.rooms);
        redisLimit = vex::server::ResourceLimits::RaiseOpenFiles(rooms * 5 + 1024);
        // Descriptors needed when k rooms share a publisher: 4 subscribers a room, the publishers
        // rounded up, and a reserve. For 20000 rooms and 4 workers, k = 1 needs 80000 + 20000 + 72
        // = 100072. With a limit of 100000 the loop below doubles k once, as 80000 + 10000 + 72 +
        // 32 = 90104 fits. It stops at 64 even if that is still too many.
        auto wanted = [&](std::size_t k) { return rooms * 4 + (rooms + k - 1) / k + 64 + 2 * o.workers; };
        while (o.roomsPerPublisher < 64 && wanted(static_cast<std::size_t>(o.roomsPerPublisher)) + 32 > redisLimit)
            o.roomsPerPublisher *= 2;
        if (!o.json && o.roomsPerPublisher > 1)
            std::printf("redis: %d rooms share a publishing connection (open-file limit %zu)\n", o.roomsPerPublisher,
                        redisLimit);
        if (port == 0) {
            // The client count is worked out after the loop has settled the sharing, so that
            // redis-server is started for the connections this run will open.
            if (!own.Start(wanted(static_cast<std::size_t>(o.roomsPerPublisher)), error)) {
                std::fprintf(stderr, "vexolune-loadtest: %s\n", error.c_str());
                return 1;
            }
            host = "127.0.0.1";
            port = own.Port();
            pid = own.Pid();
        } else if (pid <= 0) {
            pid = ProcessProbe::FindListener(port);
        }
        if (!o.json) std::printf("redis at %s:%u (pid %d)\n", host.c_str(), port, pid);
        redis = Drive(o, LoadPlan::Target::Redis, host, port, pid, redisLimit);
        haveRedis = true;
        if (!o.json) {
            PrintHuman("redis pub/sub", redis, o.seconds);
            // Without a CPU figure for Redis the ratio has no divisor and is left out. As an
            // example, 300000 against 200000 delivered per CPU-second prints 1.50 x.
            if (redis.deliveredPerCpuSecond > 0) {
                std::printf("room server / redis: %.2f x delivered per CPU-second, p99 %.3f vs %.3f ms\n",
                            ws.deliveredPerCpuSecond / redis.deliveredPerCpuSecond, ws.p99, redis.p99);
            }
        }
    }

    if (o.json) {
        // The object is printed in pieces and closed last, so the redis part can be left out when
        // the baseline was skipped. Error texts go to stderr, which keeps stdout to the JSON line.
        std::printf(
            "{\"rooms\":%d,\"connections\":%d,\"errors\":%llu,\"deliveredPerCpuSecond\":%.0f,\"p50Ms\":%.3f,"
            "\"p99Ms\":%.3f,\"p999Ms\":%.3f,\"bytesPerConnection\":%.0f,\"serverDied\":%s",
            ws.rooms, ws.connections, static_cast<unsigned long long>(ws.errors), ws.deliveredPerCpuSecond, ws.p50,
            ws.p99, ws.p999, ws.bytesPerConnection, ws.targetDied ? "true" : "false");
        if (haveRedis) {
            std::printf(
                ",\"redis\":{\"deliveredPerCpuSecond\":%.0f,\"p50Ms\":%.3f,\"p99Ms\":%.3f,\"p999Ms\":%.3f,"
                "\"errors\":%llu,\"roomsPerPublisher\":%d,\"ratio\":%.3f}",
                redis.deliveredPerCpuSecond, redis.p50, redis.p99, redis.p999,
                static_cast<unsigned long long>(redis.errors), o.roomsPerPublisher,
                redis.deliveredPerCpuSecond > 0 ? ws.deliveredPerCpuSecond / redis.deliveredPerCpuSecond : 0.0);
        }
        std::printf("}\n");
        for (const auto& e : ws.firstErrors) std::fprintf(stderr, "room server error: %s\n", e.c_str());
        for (const auto& e : redis.firstErrors) std::fprintf(stderr, "redis error: %s\n", e.c_str());
    }
    // Status 3 sets a run with errors apart from 2 for bad arguments and 1 for too few descriptors
    // or a redis-server that did not start. A skipped baseline does not count against the result.
    return ws.errors == 0 && (!haveRedis || redis.errors == 0) ? 0 : 3;
}
