// vexolune-sim: plays offline quick matches on the virtual clock as fast as the CPU allows and
// checks the table after every frame.
//   vexolune-sim --matches N --seats 2|3|4 --seed S [--frame-jitter] [--quick-taps] [--taps person|eager]
//                [--record FILE] [--digests FILE] [--json]
//   vexolune-sim --replay FILE [--digests FILE] [--digest-texts] [--json]
//   vexolune-sim --careers N --seed S [--json]
// --quick-taps: the local player taps 0 to 0.3 s after something can be tapped (else 0.3 to 1.5 s).
// --taps eager: the local player taps anything of the table the scene shows at random moments,
// the draw pile whether or not it glows, now and then several times a frame, most often right
// after a draw (the default, person, taps only what is offered, after a pause).
// --frame-jitter: each frame lasts a varied real time drawn from the seed (1/240 s to the
// engine's cap of 1/3 s, now and then a stall), as in a browser; without it every frame is 1/60 s.
// An error the game logs counts as a broken check.
// --record FILE (one match): writes what replays the match (seed, set-up, the length of every
// frame, every tap with its frame). --replay FILE plays such a file back on a fresh host, the
// table checked as before. --digests FILE: the hash of the table's digest after every frame, one
// a line (--digest-texts: the digest texts themselves), to compare two runs frame by frame.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cards/TableDigest.h"
#include "hosts/headless/CareerRunner.h"
#include "hosts/headless/MatchRunner.h"
#include "platform/InputRecording.h"

using vex::MatchRunner;

namespace {

// User plus system time of the whole process. Callers subtract an earlier reading, so time spent
// before the measured part drops out.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// The highest resident size the process has reached, which Linux gives in kilobytes. It never goes
// down, so a reading after the last match covers the whole run and not that match alone.
long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Returns the exit code 2 itself, so that callers can end with "return Usage(...)". Files that
// cannot be read or written are reported this way too.
int Usage(const char* why) {
    std::fprintf(stderr,
                 "vexolune-sim: %s\nusage: vexolune-sim --matches N --seats 2|3|4 --seed S [--frame-jitter] "
                 "[--quick-taps] [--taps person|eager] [--record FILE] [--digests FILE] [--json]\n"
                 "       vexolune-sim --replay FILE [--digests FILE] [--digest-texts] [--json]\n"
                 "       vexolune-sim --careers N --seed S [--json]\n",
                 why);
    return 2;
}

// True only when the whole text was used: "12" passes, "12x" stops at the x, and the empty text is
// caught by the first test. A sign is accepted, so "-3" passes and the range is the caller's to
// check. out is written even when the result is false.
bool ParseInt(const char* text, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return *text && !*end;
}

// One match as a JSON object, printed by main as one line. Its keys come out sorted, because
// nlohmann::json does not keep the order of insertion.
nlohmann::json ToJson(const MatchRunner::Report& r) {
    nlohmann::json played = nlohmann::json::object();
    // The same six counts, by the same index, fill the "played" column of the text output. A
    // change to the number of kinds has to be made in both places.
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

// Leaves out untouched when the file cannot be opened. An empty file counts as read and gives an
// empty text, which is then the parser's to judge.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// Replaces whatever the file held. The flush comes before the test because buffered text may not
// have reached the file yet: without it a full disk could go unnoticed until the destructor, which
// reports nothing.
bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

// One digest a line, in frame order, so that the first differing line of two files gives the first
// differing frame.
bool WriteDigests(const std::string& path, const std::vector<uint64_t>& digests) {
    std::string text;
    // Room for 16 hex digits and a line end per digest, so 1000 digests reserve 17000 bytes. It
    // only saves reallocations; the text can still grow.
    text.reserve(digests.size() * 17);
    for (uint64_t d : digests) text += vex::TableDigest::Hex(d) + "\n";
    return WriteFile(path, text);
}

// Reads, parses and plays a recording, writes the digests if asked, then prints the result.
// Returns 2 when a file or the recording cannot be used, 1 when the match got stuck or broke a
// check, and 0 otherwise.
int Replay(const std::string& path, const std::string& digestsPath, bool digestTexts, bool json) {
    std::string text, error;
    vex::InputRecording rec;
    if (!ReadFile(path, text)) return Usage(("cannot read " + path).c_str());
    if (!vex::InputRecording::Parse(text, rec, error)) {
        std::fprintf(stderr, "vexolune-sim: %s is no recording: %s\n", path.c_str(), error.c_str());
        return 2;
    }
    std::vector<std::string> texts;
    const double cpuStart = CpuSeconds();
    // A null pointer tells PlayBack that no texts are wanted. The clock readings stand right
    // around this call, so reading and parsing the file are not counted.
    MatchRunner::Replay r = MatchRunner::PlayBack(rec, digestTexts ? &texts : nullptr);
    const double cpu = CpuSeconds() - cpuStart;
    // A recording can parse and still be refused by PlayBack. Stopping here, before the digests
    // are written, leaves an earlier digest file as it was.
    if (!r.error.empty()) {
        std::fprintf(stderr, "vexolune-sim: %s: %s\n", path.c_str(), r.error.c_str());
        return 2;
    }
    if (!digestsPath.empty()) {
        bool written;
        // The file holds either the texts or the hashes, never both, so two runs can be compared
        // only when both were made with the same choice.
        if (digestTexts) {
            std::string all;
            for (const std::string& t : texts) all += t + "\n";
            written = WriteFile(digestsPath, all);
        } else {
            written = WriteDigests(digestsPath, r.digests);
        }
        if (!written) return Usage(("cannot write " + digestsPath).c_str());
    }
    if (json) {
        std::printf("%s\n", nlohmann::json{{"seed", rec.seed},
                                           {"setup", rec.setup},
                                           {"frames", r.frames},
                                           {"result", r.ended ? "end" : "stuck"},
                                           {"broken", r.broken},
                                           {"lastDigest", r.lastDigest},
                                           {"cpuSeconds", cpu}}
                                .dump()
                                .c_str());
    } else {
        std::printf("replayed %s: seed %llu, %s, %llu frames, %s, broken %zu\n", path.c_str(),
                    static_cast<unsigned long long>(rec.seed), rec.setup.c_str(),
                    static_cast<unsigned long long>(r.frames), r.ended ? "end" : "stuck", r.broken.size());
        for (const std::string& b : r.broken) std::printf("         broken: %s\n", b.c_str());
        std::printf("last digest: %s\n", r.lastDigest.c_str());
    }
    return r.ended && r.broken.empty() ? 0 : 1;
}

// Plays the careers one after another and prints each as soon as it is done, with the totals last.
// The heading of the text table is printed by main before the call, so the column widths here must
// match it.
int Careers(long long careers, long long seed, bool json) {
    int won = 0, lost = 0, stuck = 0, broken = 0;
    const double cpuStart = CpuSeconds();
    for (long long i = 0; i < careers; ++i) {
        // Seeds count up from the given one: --seed 10 --careers 3 runs 10, 11 and 12. A single
        // career can be run again with its printed seed and --careers 1.
        const vex::CareerRunner::Report r = vex::CareerRunner::Run(static_cast<uint64_t>(seed + i));
        // Each comparison adds 0 or 1.
        won += r.result == "won";
        lost += r.result == "lost";
        stuck += r.result == "stuck";
        // Counts careers and not checks: a career with three broken checks adds 1. It is
        // independent of the result, so a career that was won can be counted here as well.
        broken += !r.broken.empty();
        if (json) {
            // ordered_json keeps the keys in the order written, unlike the plain json used for
            // matches and totals.
            nlohmann::ordered_json rounds = nlohmann::ordered_json::array();
            for (const auto& round : r.rounds)
                rounds.push_back(
                    nlohmann::ordered_json{{"round", round.round}, {"place", round.place}, {"passed", round.passed}});
            std::printf("%s\n", nlohmann::ordered_json{{"seed", r.seed},
                                                       {"rounds", rounds},
                                                       {"result", r.result},
                                                       {"trophies", r.trophies},
                                                       {"energy", r.energy},
                                                       {"broken", r.broken}}
                                    .dump()
                                    .c_str());
        } else {
            std::string places;
            // A first place that passed followed by a third that did not reads "1+ 3- ".
            for (const auto& round : r.rounds) places += std::to_string(round.place) + (round.passed ? "+ " : "- ");
            std::printf("%8llu %6s %8d %6d %6zu  %s\n", static_cast<unsigned long long>(r.seed), r.result.c_str(),
                        r.trophies, r.energy, r.broken.size(), places.c_str());
            for (const std::string& b : r.broken) std::printf("         broken: %s\n", b.c_str());
        }
        // Output into a pipe or file is buffered in blocks. Flushing after each career shows
        // progress and keeps the finished lines if the process dies in a later one.
        std::fflush(stdout);
    }
    const double cpu = CpuSeconds() - cpuStart;
    if (json) {
        // The totals sit under one key of their own, so a reader of the JSON lines can tell this
        // last line from those of the careers.
        nlohmann::json totals = {{"careers", careers},      {"won", won},       {"lost", lost},
                                 {"stuck", stuck},          {"broken", broken}, {"cpuSeconds", cpu},
                                 {"peakRssKb", PeakRssKb()}};
        std::printf("%s\n", nlohmann::json{{"totals", totals}}.dump().c_str());
    } else {
        std::printf("careers %lld, won %d, lost %d, stuck %d, broken %d, cpu %.3f s\n", careers, won, lost, stuck,
                    broken, cpu);
    }
    // A lost career is a normal outcome and does not fail the run; only stuck careers and broken
    // checks do.
    return stuck || broken ? 1 : 0;
}

}  // namespace

// Reads all options first, then picks one of three modes: replay, careers or quick matches. Each
// mode checks its own options before anything is played, so their order on the command line does
// not matter, except that the last of a repeated option wins.
int main(int argc, char** argv) {
    // -1 stands for "not given", which lets the modes refuse numbers that do not belong to them. 0
    // cannot serve for this, as it is a valid seed.
    long long matches = -1, seats = -1, seed = -1, careers = -1;
    bool json = false;
    MatchRunner::Options options;
    std::string recordPath, replayPath, digestsPath;
    bool digestTexts = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Flags, file options and --taps are dealt with in place and continue. What remains takes
        // a whole number, and target says which variable receives it.
        long long* target = nullptr;
        if (!std::strcmp(a, "--json")) {
            json = true;
            continue;
        }
        if (!std::strcmp(a, "--digest-texts")) {
            digestTexts = true;
            continue;
        }
        std::string* path = !std::strcmp(a, "--record")    ? &recordPath
                            : !std::strcmp(a, "--replay")  ? &replayPath
                            : !std::strcmp(a, "--digests") ? &digestsPath
                                                           : nullptr;
        if (path) {
            // An empty file name is refused because an empty path means "not asked for" in the
            // rest of the program.
            if (i + 1 >= argc || !*argv[i + 1]) return Usage((std::string(a) + " needs a file").c_str());
            *path = argv[++i];
            continue;
        }
        if (!std::strcmp(a, "--quick-taps")) {
            options.minPause = 0.0f;
            options.maxPause = 0.3f;
            continue;
        }
        if (!std::strcmp(a, "--taps")) {
            // A missing mode becomes the empty text, which matches neither name and so ends in the
            // usage message.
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
        else if (!std::strcmp(a, "--careers"))
            target = &careers;
        else if (!std::strcmp(a, "--seats"))
            target = &seats;
        else if (!std::strcmp(a, "--seed"))
            target = &seed;
        else
            return Usage((std::string("unknown argument ") + a).c_str());
        // target is set here, since an unknown argument has already returned. ParseInt writes
        // straight into the option's variable.
        if (i + 1 >= argc || !ParseInt(argv[i + 1], *target))
            return Usage((std::string(a) + " needs a whole number").c_str());
        // Steps over the number just read, which would otherwise be taken for an option in the
        // next round.
        ++i;
    }
    // A recording carries its own seed and set-up, so options that would contradict it are refused
    // instead of being ignored. --digests stays allowed, as comparing a replay with its first run
    // needs it.
    if (!replayPath.empty()) {
        if (matches >= 0 || seats >= 0 || seed >= 0 || !recordPath.empty())
            return Usage("--replay takes its match from the file: no --matches, --seats, --seed or --record");
        return Replay(replayPath, digestsPath, digestTexts, json);
    }
    if (digestTexts) return Usage("--digest-texts goes with --replay");
    if (careers >= 0) {
        if (matches >= 0 || seats >= 0 || !recordPath.empty() || !digestsPath.empty())
            return Usage("--careers plays league careers: no --matches, --seats, --record or --digests");
        if (careers < 1) return Usage("--careers must be 1 or more");
        if (seed < 0) return Usage("--seed must be 0 or more");
        // With --json the heading is left out, so that every line on standard output parses as
        // JSON.
        if (!json)
            std::printf("%8s %6s %8s %6s %6s  %s\n", "seed", "result", "trophies", "energy", "broken",
                        "place per round (+ passed, - not)");
        return Careers(careers, seed, json);
    }
    if (matches < 1) return Usage("--matches must be 1 or more");
    // There is one recording and one list of digests for the whole run, with nothing in them here
    // to mark where a second match would begin.
    if ((!recordPath.empty() || !digestsPath.empty()) && matches != 1)
        return Usage("--record and --digests take one match (--matches 1)");
    if (seats < 2 || seats > 4) return Usage("--seats must be 2, 3 or 4");
    if (seed < 0) return Usage("--seed must be 0 or more");

    if (!json)
        std::printf("%8s %5s %6s %9s %6s %6s  %-28s %s\n", "seed", "seats", "turns", "seconds", "result", "broken",
                    "played N/B/S/+2/4C/+4", "ranking seat:points");
    int stuck = 0, broken = 0;
    vex::InputRecording recording;
    std::vector<uint64_t> digests;
    // options gets the addresses of these locals, so both must live until the last Run has
    // returned. When a file was not asked for, its pointer keeps the default.
    if (!recordPath.empty()) options.record = &recording;
    if (!digestsPath.empty()) options.digests = &digests;
    const double cpuStart = CpuSeconds();
    for (long long i = 0; i < matches; ++i) {
        // Match i plays with seed + i: --seed 100 --matches 3 gives 100, 101 and 102. The printed
        // seed is the one to pass, with the same options, to play a single match again.
        MatchRunner::Report r = MatchRunner::Run(static_cast<int>(seats), static_cast<uint64_t>(seed + i), options);
        if (!r.ended) ++stuck;
        // Counted apart from stuck, so one match can add to both, and several broken checks in one
        // match add 1.
        if (!r.broken.empty()) ++broken;
        if (json) {
            std::printf("%s\n", ToJson(r).dump().c_str());
        } else {
            char played[64];
            // The order follows the heading's N/B/S/+2/4C/+4. snprintf cuts the text at the
            // buffer's size and does not write past it.
            std::snprintf(played, sizeof played, "%d/%d/%d/%d/%d/%d", r.played[0], r.played[1], r.played[2],
                          r.played[3], r.played[4], r.played[5]);
            std::string ranking;
            // Seat 2 with 15 points reads "2:15 ", in the order in which the report ranks them.
            for (const auto& rank : r.ranking)
                ranking += std::to_string(rank.seat) + ":" + std::to_string(rank.points) + " ";
            std::printf("%8llu %5d %6d %9.1f %6s %6zu  %-28s %s\n", static_cast<unsigned long long>(r.seed), r.seats,
                        r.turns, r.gameSeconds, r.ended ? "end" : "stuck", r.broken.size(), played, ranking.c_str());
            for (const std::string& b : r.broken) std::printf("         broken: %s\n", b.c_str());
        }
        std::fflush(stdout);
    }
    const double cpu = CpuSeconds() - cpuStart;
    // Written whatever the outcome, so a match that got stuck or broke a check can be played back
    // with --replay. A failed write returns 2 and skips the totals, though the match's own line is
    // already out.
    if (!recordPath.empty() && !WriteFile(recordPath, recording.Serialize()))
        return Usage(("cannot write " + recordPath).c_str());
    if (!digestsPath.empty() && !WriteDigests(digestsPath, digests))
        return Usage(("cannot write " + digestsPath).c_str());
    // A very short run may measure no CPU time at all; the rate is then given as 0 to avoid
    // dividing by zero. 12 matches in 1.5 s give 8.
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
    // 1 if at least one match got stuck or broke a check, so a script can rely on the exit code
    // without reading the output.
    return stuck || broken ? 1 : 0;
}
