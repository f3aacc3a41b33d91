// vexolune-online-figures: plays online matches in one process (headless clients, one room core,
// messages held a seeded number of frames) and prints what they cost: bytes and messages per
// client and per match, the time from the scene's start to a seat, and matches per CPU second.
//   vexolune-online-figures [--matches N] [--seats 2|3|4] [--seed S] [--frame-jitter] [--max-delay-frames F]
//                           [--delay-ms MS] [--jitter-ms MS] [--together] [--taps person|eager]
//                           [--pauses MIN MAX] [--stalls PER_SECOND] [--stuck-after S] [--json]
// Without --max-delay-frames or --delay-ms every message is there by its client's next frame
// (loopback); the soak of the tests runs --frame-jitter --max-delay-frames 6. --delay-ms MS
// --jitter-ms J holds each message MS ± J ms of the virtual clock on each hop; --together brings
// every joiner after the first at the same moment. --taps and --pauses choose the players' way of
// tapping and a person's pause (game s); --stalls R stops one client's frames for 0.5-3 s about R
// times a game second among all clients (a busy phone: its game clock loses that time, seeded by
// the match). Matches that end in a network error are counted, and those cut off at --stuck-after
// (3600 game s by default; eager players' matches run longer) as stuck.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "hosts/headless/OnlineMatchRunner.h"

namespace {

// User plus system time of the whole process, all threads included; 2 s and 500000 us of user time
// count as 2.5. The absolute value means little here: main takes the difference of two calls.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    int matches = 20, seats = 4;
    std::uint64_t seed = 1;
    bool jitter = false, json = false;
    int maxDelay = 0;
    double delayMs = 0, jitterMs = 0;
    bool together = false;
    vex::MatchDriver::Taps taps = vex::MatchDriver::Taps::Person;
    float minPause = 0.3f, maxPause = 1.5f;
    double stalls = 0, stuckAfter = 3600;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--matches" && i + 1 < argc) {
            matches = std::atoi(argv[++i]);
        } else if (a == "--seats" && i + 1 < argc) {
            seats = std::atoi(argv[++i]);
        } else if (a == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--frame-jitter") {
            jitter = true;
        } else if (a == "--max-delay-frames" && i + 1 < argc) {
            maxDelay = std::atoi(argv[++i]);
        } else if (a == "--delay-ms" && i + 1 < argc) {
            delayMs = std::strtod(argv[++i], nullptr);
        } else if (a == "--jitter-ms" && i + 1 < argc) {
            jitterMs = std::strtod(argv[++i], nullptr);
        } else if (a == "--together") {
            together = true;
        } else if (a == "--taps" && i + 1 < argc &&
                   (std::string(argv[i + 1]) == "person" || std::string(argv[i + 1]) == "eager")) {
            taps = std::string(argv[++i]) == "eager" ? vex::MatchDriver::Taps::Eager : vex::MatchDriver::Taps::Person;
        } else if (a == "--pauses" && i + 2 < argc) {
            minPause = std::strtof(argv[++i], nullptr);
            maxPause = std::strtof(argv[++i], nullptr);
        } else if (a == "--stalls" && i + 1 < argc) {
            stalls = std::strtod(argv[++i], nullptr);
        } else if (a == "--stuck-after" && i + 1 < argc) {
            stuckAfter = std::strtod(argv[++i], nullptr);
        } else if (a == "--json") {
            json = true;
        } else {
            std::fprintf(stderr,
                         "usage: vexolune-online-figures [--matches N] [--seats 2|3|4] [--seed S] [--frame-jitter] "
                         "[--max-delay-frames F] [--delay-ms MS] [--jitter-ms MS] [--together] [--taps person|eager] "
                         "[--pauses MIN MAX] [--stalls PER_SECOND] [--stuck-after S] [--json]\n");
            return 2;
        }
    }
    if (matches < 1 || seats < 2 || seats > 4) {
        std::fprintf(stderr, "vexolune-online-figures: --matches must be at least 1 and --seats 2, 3 or 4\n");
        return 2;
    }
    if (!(minPause >= 0 && maxPause >= minPause) || !(stalls >= 0) || !(stuckAfter > 0)) {
        std::fprintf(stderr,
                     "vexolune-online-figures: --pauses needs 0 <= MIN <= MAX, --stalls a rate of 0 or more and "
                     "--stuck-after a time above 0\n");
        return 2;
    }
    double sent = 0, received = 0, messagesSent = 0, messagesReceived = 0, serverIn = 0, serverOut = 0;
    double seated = 0, seatedMax = 0, turns = 0, gameSeconds = 0;
    int good = 0, clients = 0, networkErrors = 0, stuck = 0, apart = 0;
    const double cpu0 = CpuSeconds();
    for (int m = 0; m < matches; ++m) {
        vex::OnlineMatchRunner::Options o;
        o.seats = seats;
        o.seed = seed + static_cast<std::uint64_t>(m);
        o.frameJitter = jitter;
        o.maxDelayFrames = maxDelay;
        o.delayMs = delayMs;
        o.jitterMs = jitterMs;
        if (together) o.together = seats - 1;
        o.taps = taps;
        o.minPause = minPause;
        o.maxPause = maxPause;
        o.stuckAfterGameSeconds = stuckAfter;
        std::mt19937_64 stallRng(o.seed * 977 + 5);
        double lastFrameAt = 0;
        if (stalls > 0)
            o.afterFrame = [&](vex::OnlineMatchRunner& run) {
                std::uniform_real_distribution<double> unit(0, 1);
                const double elapsed = run.now() - lastFrameAt;
                lastFrameAt = run.now();
                if (unit(stallRng) < stalls * elapsed) {
                    const int who = static_cast<int>(unit(stallRng) * run.clientCount()) % run.clientCount();
                    run.Freeze(who, 0.5 + 2.5 * unit(stallRng));
                }
            };
        const vex::OnlineMatchRunner::Report r = vex::OnlineMatchRunner::Run(o);
        bool networkError = false;
        for (const auto& c : r.clients)
            for (const std::string& b : c.broken)
                networkError = networkError || b.find("network error") != std::string::npos;
        if (networkError) ++networkErrors;
        if (!r.ended) ++stuck;
        if (!r.tablesEqual) ++apart;
        if (r.ended && r.tablesEqual && r.broken.empty()) ++good;
        serverIn += static_cast<double>(r.serverMessagesIn);
        serverOut += static_cast<double>(r.serverMessagesOut);
        turns += r.turns;
        gameSeconds += r.seconds;
        for (const auto& c : r.clients) {
            sent += static_cast<double>(c.bytesSent);
            received += static_cast<double>(c.bytesReceived);
            messagesSent += static_cast<double>(c.messagesSent);
            messagesReceived += static_cast<double>(c.messagesReceived);
            seated += c.seatedAfter;
            seatedMax = std::max(seatedMax, c.seatedAfter);
            ++clients;
        }
    }
    const double cpu = CpuSeconds() - cpu0;
    nlohmann::json out = {
        {"matches", matches},
        {"seats", seats},
        {"good", good},
        {"networkErrors", networkErrors},
        {"stuck", stuck},
        {"tablesApart", apart},
        {"delayMs", delayMs},
        {"jitterMs", jitterMs},
        {"turnsPerMatch", turns / matches},
        {"gameSecondsPerMatch", gameSeconds / matches},
        {"bytesSentPerClient", sent / clients},
        {"bytesReceivedPerClient", received / clients},
        {"messagesSentPerClient", messagesSent / clients},
        {"messagesReceivedPerClient", messagesReceived / clients},
        {"serverMessagesInPerMatch", serverIn / matches},
        {"serverDeliveriesPerMatch", serverOut / matches},
        {"secondsToSeatedMean", seated / clients},
        {"secondsToSeatedMax", seatedMax},
        {"cpuSecondsPerMatch", cpu / matches},
        {"cpuSecondsPerClientMatch", cpu / clients},
        {"matchesPerCpuSecond", matches / cpu},
    };
    if (json) {
        std::printf("%s\n", out.dump().c_str());
    } else {
        std::printf(
            "%d online matches of %d seats in process, %.0f ± %.0f ms a hop (%d ended on equal tables, %d in a "
            "network error, %d stuck, %d with tables apart)\n",
            matches, seats, delayMs, jitterMs, good, networkErrors, stuck, apart);
        std::printf("  per client and match: %.0f bytes sent, %.0f received; %.0f messages sent, %.0f received\n",
                    sent / clients, received / clients, messagesSent / clients, messagesReceived / clients);
        std::printf("  per match: %.0f messages to the server, %.0f deliveries from it, %.1f turns, %.0f game s\n",
                    serverIn / matches, serverOut / matches, turns / matches, gameSeconds / matches);
        std::printf("  scene start to seated: %.2f s on average, %.2f s at most (game time)\n", seated / clients,
                    seatedMax);
        std::printf("  CPU: %.3f s per match (%.3f s per client, the room core included); %.1f matches per CPU s\n",
                    cpu / matches, cpu / clients, matches / cpu);
    }
    return good == matches ? 0 : 1;
}
