#include "hosts/headless/MatchRunner.h"

#include <cmath>
#include <cstdlib>

#include "cards/GameplayManager.h"
#include "frontend/StoredKeys.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/MatchDriver.h"
#include "hosts/headless/TableChecks.h"
#include "platform/CanvasGroup.h"
#include "platform/Text.h"
#include "scenes/GameScenes.h"

namespace vex {

int MatchRunner::KindOf(int value) {
    if (value <= 9) return 0;
    return value - 9;  // 10 Block .. 14 Plus4
}

namespace {

bool FullyShown(const GameObject* panel) {
    if (!panel || !panel->activeInHierarchy()) return false;
    const CanvasGroup* group = panel->GetComponent<CanvasGroup>();
    return !group || group->alpha >= 1.0f;
}

const Text* LabelAt(GameObject* g, std::initializer_list<int> path) {
    for (int i : path) {
        if (!g || i >= g->childCount()) return nullptr;
        g = g->GetChild(i);
    }
    return g ? g->GetComponent<Text>() : nullptr;
}

// The ranking as the end panel shows it: row i holds place i + 1.
bool ReadRanking(GameplayManager& table, MatchRunner::Report& r, std::string& why) {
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
            if (rank.name == GameplayManager::SeatName(s)) rank.seat = s;
        if (rank.seat < 0) {
            why = "row " + std::to_string(i) + " names \"" + rank.name + "\", no seat of the match";
            return false;
        }
        char* end = nullptr;
        rank.points = static_cast<int>(std::strtol(points->text.c_str(), &end, 10));
        if (points->text.empty() || *end) {
            why = "row " + std::to_string(i) + " shows the points \"" + points->text + "\"";
            return false;
        }
        rank.hand = table.IdListOf(rank.seat);
        r.ranking.push_back(std::move(rank));
    }
    return true;
}

}  // namespace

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
    HeadlessHost host(options);
    host.preferences().SetInt(StoredKeys::TypeGame, StoredKeys::QuickMatch);
    host.preferences().SetInt(StoredKeys::MaxPlayer, seats);
    GameScenes::Register(host.engine());
    host.LoadScene("GameplayOffline");

    MatchDriver driver(host, seed);
    driver.minPause = runOptions.minPause;
    driver.maxPause = runOptions.maxPause;
    driver.taps = runOptions.taps;
    TableChecks checks(seed);
    Engine& e = host.engine();
    // Game time stops while the game is paused; the frame limit ends such a run too.
    const uint64_t maxFrames = static_cast<uint64_t>(stuckAfter * (runOptions.frameJitter ? 240 : 60) * 2);
    std::mt19937_64 frameRng(seed ^ 0xC2B2AE3D27D4EB4Full);
    size_t logSeen = 0;
    int errors = 0;
    constexpr int kErrorsReported = 5;  // a flood of one fault says no more than its first lines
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
        // An error the game logged is a fault even when the table still looks sound.
        const auto& lines = host.log().lines();
        for (; logSeen < lines.size(); ++logSeen)
            if (lines[logSeen].level == LogLevel::Error && ++errors <= kErrorsReported)
                r.broken.push_back("error logged: seed " + std::to_string(seed) + ", frame " +
                                   std::to_string(r.frames) + ": " + lines[logSeen].text);
        GameplayManager* table = GameplayManager::Instance;
        if (!table) {
            r.broken.push_back("table: seed " + std::to_string(seed) + ", frame " + std::to_string(r.frames) +
                               ": the scene has no table controller");
            break;
        }
        checks.Check(*table, r.frames);

        if (!counting && table->isStartGame) {
            counting = true;
            lastCounter = table->idTurnPlayer;
        } else if (counting && table->idTurnPlayer != lastCounter) {
            ++r.turns;
            lastCounter = table->idTurnPlayer;
        }
        const Card* top = table->curCard;
        if (top && (top != lastTop || top->instanceId() != lastTopId)) {
            ++r.played[KindOf(top->id1)];
            lastTop = top;
            lastTopId = top->instanceId();
        }

        if (FullyShown(table->endGameUI)) {
            r.ended = true;
            std::string why;
            if (!ReadRanking(*table, r, why))
                r.broken.push_back("end-panel: seed " + std::to_string(seed) + ", frame " + std::to_string(r.frames) +
                                   ": " + why);
            break;
        }
        if (e.clock().timeSinceLevelLoad() >= stuckAfter || r.frames >= maxFrames) break;
        driver.AfterFrame();
    }
    if (errors > kErrorsReported)
        r.broken.push_back("error logged: seed " + std::to_string(seed) + ": " +
                           std::to_string(errors - kErrorsReported) + " more errors");
    r.gameSeconds = e.clock().timeSinceLevelLoad();
    std::vector<std::string> broken = checks.broken();
    broken.insert(broken.end(), r.broken.begin(), r.broken.end());
    r.broken = std::move(broken);
    r.presses = driver.presses();
    return r;
}

}  // namespace vex
