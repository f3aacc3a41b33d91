/*
 * Plays an offline match on a headless host and reports how it went, or plays a recorded one
 * again. Both loops run a frame, let the watch check the table and then hash its digest, so the
 * two hash lists can be compared frame by frame. In Run the driver acts last and its taps reach
 * the game in the next frame; the loop ends when the end panel is fully shown, the table is gone
 * or a limit is hit. PlayBack takes its input from the recording and rebuilds the host from the
 * values stored there.
 */
#include "hosts/headless/MatchRunner.h"

#include <cmath>
#include <cstdlib>

#include "cards/GameplayManager.h"
#include "cards/TableDigest.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/FrameWatch.h"
#include "hosts/headless/MatchDriver.h"
#include "hosts/headless/TableChecks.h"
#include "platform/CanvasGroup.h"
#include "platform/InputRecording.h"
#include "platform/InputReplay.h"
#include "platform/Text.h"
#include "scenes/MatchSetup.h"

namespace vex {

// Values up to 9 share slot 0 and the others get their own, so 10 gives 1 and 14 gives 5; Run uses
// the result as an index into played.
int MatchRunner::KindOf(int value) {
    if (value <= 9) return 0;
    return value - 9;  // 10 Block .. 14 Plus4
}

bool MatchRunner::FullyShown(const GameObject* panel) {
    if (!panel || !panel->activeInHierarchy()) return false;
    // A panel without a group counts as shown once it is active; one at alpha 0.95 does not yet,
    // so a match ends for the report only after the fade is complete.
    const CanvasGroup* group = panel->GetComponent<CanvasGroup>();
    return !group || group->alpha >= 1.0f;
}

namespace {

// Follows child indices downwards: {1, 0, 0} is the first child of the first child of child 1.
// Null as soon as a step is missing or the last object has no Text.
const Text* LabelAt(GameObject* g, std::initializer_list<int> path) {
    for (int i : path) {
        if (!g || i >= g->childCount()) return nullptr;
        g = g->GetChild(i);
    }
    return g ? g->GetComponent<Text>() : nullptr;
}

}  // namespace

// Rows are read from the top, so row 0 is place 1. The first bad row stops the reading with why
// set, and the rows read before it stay in r.ranking.
bool MatchRunner::ReadRanking(GameplayManager& table, Report& r, std::string& why) {
    GameObject* panel = table.endGameUI;
    GameObject* rows = panel && panel->childCount() > 2 ? panel->GetChild(2) : nullptr;
    if (!rows) {
        why = "the end panel has no ranking table";
        return false;
    }
    for (int i = 0; i < table.maxPlayer; ++i) {
        GameObject* row = i < rows->childCount() ? rows->GetChild(i) : nullptr;
        const Text* name = LabelAt(row, {1, 0, 0});
        const Text* points = LabelAt(row, {2, 0, 0});
        if (!name || !points) {
            why = "row " + std::to_string(i) + " of the ranking table has no name or points label";
            return false;
        }
        MatchRunner::Rank rank;
        rank.place = i + 1;
        rank.name = name->text;
        rank.seat = -1;
        for (int s = 0; s < table.maxPlayer; ++s)
            if (rank.name == GameplayManager::SeatName(s) ||
                rank.name == std::string(GameplayManager::SeatName(s)) + " (LEFT)")  // a player who left
                rank.seat = s;
        if (rank.seat < 0) {
            why = "row " + std::to_string(i) + " names \"" + rank.name + "\", no seat of the match";
            return false;
        }
        char* end = nullptr;
        rank.points = static_cast<int>(std::strtol(points->text.c_str(), &end, 10));
        // The whole label must be a number: for "12a" strtol stops at the a, so *end is not zero.
        // An empty text leaves end at the terminator and needs its own test.
        if (points->text.empty() || *end) {
            why = "row " + std::to_string(i) + " shows the points \"" + points->text + "\"";
            return false;
        }
        rank.hand = table.IdListOf(rank.seat);
        r.ranking.push_back(std::move(rank));
    }
    return true;
}

bool MatchRunner::EndPanelShown(const GameplayManager& table) { return FullyShown(table.endGameUI); }

// About 2% of the frames are stalls, 10% are slow and 88% ordinary. In the ordinary case a second
// draw of 0.5 gives 8^0.5 / 240 s, about 1/85 s.
double MatchRunner::JitteredFrameSeconds(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double u = unit(rng);
    if (u < 0.02) return 0.25 + unit(rng) * 0.75;  // a stall: the tab was busy or hidden (cut to 1/3 s)
    if (u < 0.12) return (1.0 / 30) + unit(rng) * (1.0 / 3 - 1.0 / 30);  // a slow frame
    // Otherwise between 1/240 s and 1/30 s, evenly on a log scale (a fast screen or a busy one).
    return (1.0 / 240) * std::pow(8.0, unit(rng));
}

MatchRunner::Report MatchRunner::Run(int seats, uint64_t seed, double stuckAfter) {
    Options options;
    options.stuckAfterGameSeconds = stuckAfter;
    return Run(seats, seed, options);
}

MatchRunner::Report MatchRunner::Run(int seats, uint64_t seed, const Options& runOptions) {
    const double stuckAfter = runOptions.stuckAfterGameSeconds;
    Report r;
    r.seed = seed;
    r.seats = seats;

    HeadlessHost::Options options;
    options.seed = seed;
    options.drawn = false;  // the report reads the table, never the screen
    HeadlessHost host(options);
    std::string why;
    const std::string setup = MatchSetup::OfflineQuickMatch(seats);
    MatchSetup::Perform(host.engine(), setup, why);
    Engine& e = host.engine();
    if (InputRecording* rec = runOptions.record) {
        *rec = InputRecording{};
        rec->seed = seed;
        rec->setup = setup;
        rec->width = options.width;
        rec->height = options.height;
        rec->devicePixelRatio = options.devicePixelRatio;
        // Attached only after the setup, because PlayBack performs the setup again from the stored
        // text and needs just the input that follows it.
        e.SetInputRecording(rec);
    }

    MatchDriver driver(host, seed);
    driver.minPause = runOptions.minPause;
    driver.maxPause = runOptions.maxPause;
    driver.taps = runOptions.taps;
    FrameWatch watch(seed);
    // Game time stops while the game is paused; the frame limit ends such a run too.
    const uint64_t maxFrames = static_cast<uint64_t>(stuckAfter * (runOptions.frameJitter ? 240 : 60) * 2);
    // Frame lengths have a generator of their own, so jitter takes no draws from the driver's.
    std::mt19937_64 frameRng(seed ^ 0xC2B2AE3D27D4EB4Full);
    int lastCounter = 0;
    bool counting = false;
    const Card* lastTop = nullptr;
    uint32_t lastTopId = 0;

    for (;;) {
        if (runOptions.frameJitter)
            host.RunFrame(JitteredFrameSeconds(frameRng));
        else
            host.RunFrame();
        ++r.frames;
        GameplayManager* table = watch.After(host, r.frames);
        if (runOptions.digests) runOptions.digests->push_back(TableDigest::Hash(TableDigest::Text(table)));
        if (!table) break;

        // The seat at the start is only the baseline; after that each change of seat counts, so 0,
        // 1, 2 makes two turns. A turn that returns to the same seat adds nothing.
        if (!counting && table->isStartGame) {
            counting = true;
            lastCounter = table->idTurnPlayer;
        } else if (counting && table->idTurnPlayer != lastCounter) {
            ++r.turns;
            lastCounter = table->idTurnPlayer;
        }
        const Card* top = table->curCard;
        // The instance id is compared as well as the pointer, since a new card may be allocated at
        // the address of a destroyed one. The first top card seen is counted too.
        if (top && (top != lastTop || top->instanceId() != lastTopId)) {
            ++r.played[KindOf(top->id1)];
            lastTop = top;
            lastTopId = top->instanceId();
        }

        if (FullyShown(table->endGameUI)) {
            r.ended = true;
            if (!ReadRanking(*table, r, why))
                watch.Add("end-panel: seed " + std::to_string(seed) + ", frame " + std::to_string(r.frames) + ": " +
                          why);
            break;
        }
        // Leaving here keeps r.ended false, which tells a stuck match from a finished one.
        if (e.clock().timeSinceLevelLoad() >= stuckAfter || r.frames >= maxFrames) break;
        driver.AfterFrame();
    }
    if (runOptions.record) e.SetInputRecording(nullptr);
    r.gameSeconds = e.clock().timeSinceLevelLoad();
    r.broken = watch.Finish();
    r.presses = driver.presses();
    return r;
}

MatchRunner::Replay MatchRunner::PlayBack(const InputRecording& rec, std::vector<std::string>* texts) {
    Replay r;
    HeadlessHost::Options options;
    options.seed = rec.seed;
    options.width = rec.width;
    options.height = rec.height;
    options.devicePixelRatio = rec.devicePixelRatio;
    HeadlessHost host(options);
    // A setup that fails returns before any frame has run, with no digests in the result.
    if (!MatchSetup::Perform(host.engine(), rec.setup, r.error)) return r;
    InputReplay replay(host.engine(), rec);
    FrameWatch watch(rec.seed);
    GameplayManager* table = nullptr;
    while (!replay.done()) {
        replay.Step();
        ++r.frames;
        table = watch.After(host, r.frames);
        std::string text = TableDigest::Text(table);
        r.digests.push_back(TableDigest::Hash(text));
        if (texts) texts->push_back(text);
        // Moved only after texts has had its copy. The last frame keeps its full text here, while
        // the others leave just their hash unless the caller asked for texts.
        if (replay.done()) r.lastDigest = std::move(text);
    }
    // Judged by the table of the last frame; if no frame ran, table is still null and the match
    // does not count as ended.
    r.ended = table && FullyShown(table->endGameUI);
    r.broken = watch.Finish();
    return r;
}

}  // namespace vex
