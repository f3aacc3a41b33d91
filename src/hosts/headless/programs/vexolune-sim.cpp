// vexolune-sim: plays offline quick matches on the virtual clock as fast as the CPU allows and
// checks the table after every frame.
//   vexolune-sim --matches N --seats 2|3|4 --seed S [--frame-jitter] [--quick-taps] [--taps person|eager]
//                [--json]
// --quick-taps: the local player taps 0 to 0.3 s after something can be tapped (else 0.3 to 1.5 s).
// --taps eager: the local player taps anything of the table the scene shows at random moments,
// the draw pile whether or not it glows, now and then several times a frame, most often right
// after a draw (the default, person, taps only what is offered, after a pause).
// --frame-jitter: each frame lasts a varied real time drawn from the seed (1/240 s to the
// engine's cap of 1/3 s, now and then a stall), as in a browser; without it every frame is 1/60 s.
// An error the game logs counts as a broken check.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "hosts/headless/MatchRunner.h"

using vex::MatchRunner;

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int Usage(const char* why) {
    std::fprintf(stderr,
                 "vexolune-sim: %s\nusage: vexolune-sim --matches N --seats 2|3|4 --seed S [--frame-jitter] "
                 "[--quick-taps] [--taps person|eager] [--json]\n",
                 why);
    return 2;
}

bool ParseInt(const char* text, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return *text && !*end;
}

nlohmann::json ToJson(const MatchRunner::Report& r) {
    nlohmann::json played = nlohmann::json::object();
    for (int k = 0; k < 6; ++k) played[MatchRunner::kKindNames[k]] = r.played[k];
    nlohmann::json ranking = nlohmann::json::array();
    for (const auto& rank : r.ranking)
        ranking.push_back({{"seat", rank.seat},
                           {"name", rank.name},
                           {"hand", rank.hand},
                           {"points", rank.points},
                           {"place", rank.place}});
    return {{"seed", r.seed},
            {"seats", r.seats},
            {"turns", r.turns},
            {"gameSeconds", r.gameSeconds},
            {"result", r.ended ? "end" : "stuck"},
            {"broken", r.broken},
            {"played", played},
            {"ranking", ranking}};
}

}  // namespace

int main(int argc, char** argv) {
    long long matches = -1, seats = -1, seed = -1;
    bool json = false;
    MatchRunner::Options options;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        long long* target = nullptr;
        if (!std::strcmp(a, "--json")) {
            json = true;
            continue;
        }
        if (!std::strcmp(a, "--quick-taps")) {
            options.minPause = 0.0f;
            options.maxPause = 0.3f;
            continue;
        }
        if (!std::strcmp(a, "--taps")) {
            const char* mode = i + 1 < argc ? argv[++i] : "";
            if (!std::strcmp(mode, "eager"))
                options.taps = vex::MatchDriver::Taps::Eager;
            else if (!std::strcmp(mode, "person"))
                options.taps = vex::MatchDriver::Taps::Person;
            else
                return Usage("--taps needs person or eager");
            continue;
        }
        if (!std::strcmp(a, "--frame-jitter")) {
            options.frameJitter = true;
            continue;
        }
        if (!std::strcmp(a, "--matches"))
            target = &matches;
        else if (!std::strcmp(a, "--seats"))
            target = &seats;
        else if (!std::strcmp(a, "--seed"))
            target = &seed;
        else
            return Usage((std::string("unknown argument ") + a).c_str());
        if (i + 1 >= argc || !ParseInt(argv[i + 1], *target))
            return Usage((std::string(a) + " needs a whole number").c_str());
        ++i;
    }
    if (matches < 1) return Usage("--matches must be 1 or more");
    if (seats < 2 || seats > 4) return Usage("--seats must be 2, 3 or 4");
    if (seed < 0) return Usage("--seed must be 0 or more");

    if (!json)
        std::printf("%8s %5s %6s %9s %6s %6s  %-28s %s\n", "seed", "seats", "turns", "seconds", "result", "broken",
                    "played N/B/S/+2/4C/+4", "ranking seat:points");
    int stuck = 0, broken = 0;
    const double cpuStart = CpuSeconds();
    for (long long i = 0; i < matches; ++i) {
        MatchRunner::Report r = MatchRunner::Run(static_cast<int>(seats), static_cast<uint64_t>(seed + i), options);
        if (!r.ended) ++stuck;
        if (!r.broken.empty()) ++broken;
        if (json) {
            std::printf("%s\n", ToJson(r).dump().c_str());
        } else {
            char played[64];
            std::snprintf(played, sizeof played, "%d/%d/%d/%d/%d/%d", r.played[0], r.played[1], r.played[2],
                          r.played[3], r.played[4], r.played[5]);
            std::string ranking;
            for (const auto& rank : r.ranking)
                ranking += std::to_string(rank.seat) + ":" + std::to_string(rank.points) + " ";
            std::printf("%8llu %5d %6d %9.1f %6s %6zu  %-28s %s\n", static_cast<unsigned long long>(r.seed), r.seats,
                        r.turns, r.gameSeconds, r.ended ? "end" : "stuck", r.broken.size(), played, ranking.c_str());
            for (const std::string& b : r.broken) std::printf("         broken: %s\n", b.c_str());
        }
        std::fflush(stdout);
    }
    const double cpu = CpuSeconds() - cpuStart;
    const double rate = cpu > 0 ? matches / cpu : 0;
    if (json) {
        nlohmann::json totals = {
            {"matches", matches},          {"stuck", stuck},          {"broken", broken}, {"cpuSeconds", cpu},
            {"matchesPerCpuSecond", rate}, {"peakRssKb", PeakRssKb()}};
        std::printf("%s\n", nlohmann::json{{"totals", totals}}.dump().c_str());
    } else {
        std::printf("matches %lld, stuck %d, broken %d, cpu %.3f s, %.1f matches per cpu second, peak rss %ld kB\n",
                    matches, stuck, broken, cpu, rate, PeakRssKb());
    }
    return stuck || broken ? 1 : 0;
}
