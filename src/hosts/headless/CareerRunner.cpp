/*
 * Plays a seeded league through the menu and match scenes and collects mismatches as text, going
 * on after those that do not block the way. Run enters the menu, names the player, picks a mode
 * and repeats PlayRound until the menu shows the victory or stop panel, a round cannot be played
 * or five rounds are done. Waits are measured on the engine's game clock, which moves on as Frame
 * runs the host. Findings from the steps, the log watch and each match's table watch end up in one
 * report.
 */
#include "hosts/headless/CareerRunner.h"

#include <functional>

#include "cards/GameplayManager.h"
#include "cards/TableRules.h"
#include "hosts/headless/FrameWatch.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/MatchDriver.h"
#include "hosts/headless/MatchRunner.h"
#include "keys/StoredKeys.h"
#include "scenes/GameScenes.h"

namespace vex {

namespace {

using K = StoredKeys;

// A match that has not ended after this much game time is stuck; so is a menu step that waits
// longer than its own limit.
constexpr double kMatchLimitSeconds = 60 * 60;
// A separate copy of MainMenu::kLeagueRounds: if the league there grew longer, the loop in Run
// would stop before the victory panel and the result would stay "stuck".
constexpr int kLeagueRounds = 5;

class Career {
public:
    explicit Career(uint64_t seed) : host_(Options(seed)), seed_(seed), watch_(seed) {}

    CareerRunner::Report Run();

private:
    static HeadlessHost::Options Options(uint64_t seed) {
        HeadlessHost::Options o;
        o.seed = seed;
        o.drawn = false;  // the career is read from its menus and tables, never the screen
        return o;
    }
    void Frame() {
        host_.RunFrame();
        watch_.WatchLog(host_, ++frames_);
    }
    void RunGameSeconds(double seconds) {
        const double until = host_.engine().clock().time() + seconds;
        while (host_.engine().clock().time() < until) Frame();
    }
    // Frames until cond holds, at most this much game time; false (and broken) when it ran out.
    bool Until(const std::function<bool()>& cond, double seconds, const std::string& what) {
        const double until = host_.engine().clock().time() + seconds;
        // The condition is tested before the deadline, so one that already holds costs no frame
        // and one that comes true in the last frame still counts.
        while (!cond()) {
            if (host_.engine().clock().time() >= until) {
                Broken("waited " + std::to_string(static_cast<int>(seconds)) + " s for " + what);
                return false;
            }
            Frame();
        }
        return true;
    }
    bool Press(const std::string& path) {
        if (!host_.Press(path)) {
            Broken("could not press " + path + " in \"" + host_.engine().activeSceneName() + "\"");
            return false;
        }
        Frame();
        return true;
    }
    bool Shown(const char* path) {
        GameObject* g = host_.Find(path);
        return g && g->activeInHierarchy();
    }
    bool InScene(const char* name) { return host_.engine().activeSceneName() == name; }
    void Broken(const std::string& what) {
        report_.broken.push_back("career: seed " + std::to_string(seed_) + ": " + what);
    }
    int Energy() { return host_.preferences().GetInt(K::Energy); }

    bool EnterMenu();
    bool NameThePlayer();
    // Plays the current round from the menu to the next menu visit; false when it could not.
    bool PlayRound();
    void CheckTheCareer(int trophiesBefore);

    HeadlessHost host_;
    uint64_t seed_;
    FrameWatch watch_;
    uint64_t frames_ = 0;
    CareerRunner::Report report_;
};

bool Career::EnterMenu() {
    if (!Until([this] { return InScene("MainMenu"); }, 30, "the menu")) return false;
    // A little over MainMenu::kFadeSeconds, which is 2 s, so the overlay has cleared before the
    // career goes on.
    RunGameSeconds(2.1);  // its fade-in
    return true;
}

bool Career::NameThePlayer() {
    if (!Shown("Canvas/PanelNamePlayer")) {
        Broken("a new installation shows no name panel");
        return false;
    }
    // Typed the way the page's text entry hands it over: a tap on the field, then the text.
    if (!host_.Type("Canvas/PanelNamePlayer/InputField", CareerRunner::kPlayerName)) {
        Broken("the name field takes no typing");
        return false;
    }
    Frame();
    if (!Press("Canvas/PanelNamePlayer/ButtonSubmit")) return false;
    RunGameSeconds(0.6);
    if (host_.preferences().GetString(K::NamePlayer) != CareerRunner::kPlayerName)
        Broken("the typed name is not stored");
    return true;
}

bool Career::PlayRound() {
    PreferenceStore& prefs = host_.preferences();
    const int round = prefs.GetInt(K::CurRoundLeague);
    const int energyBefore = Energy();
    if (!Press("Canvas/ButtonPlay")) return false;
    RunGameSeconds(0.4);
    if (!Shown("Canvas/PanelLeague")) {
        Broken("the league's play control shows no league panel in round " + std::to_string(round));
        return false;
    }
    if (!Press("Canvas/PanelLeague/ButtonStart")) return false;
    // ButtonEnterToGameplay takes the energy at once, before its 2 s fade-out, so the cost can be
    // checked while the menu is still the active scene.
    if (Energy() != energyBefore - 1) Broken("entering round " + std::to_string(round) + " did not cost one energy");
    if (!Until([this] { return InScene("GameplayOffline"); }, 5, "the match scene")) return false;

    // The round's match, checked after every frame like any offline match.
    FrameWatch table(seed_ * 8 + static_cast<uint64_t>(round));
    // Steps of 8 keep the rounds apart: seed 3 uses 24 to 28 and seed 4 starts at 32, so no round
    // shares its number with one of a neighbouring seed.
    MatchDriver driver(host_, seed_ * 8 + static_cast<uint64_t>(round));
    const double until = host_.engine().clock().time() + kMatchLimitSeconds;
    GameplayManager* gm = nullptr;
    uint64_t matchFrames = 0;
    for (;;) {
        // Each pass checks the finished frame before the driver acts, so what the driver does is
        // first seen in the next pass.
        Frame();
        gm = table.After(host_, ++matchFrames);
        if (!gm) break;
        if (MatchRunner::FullyShown(gm->endGameUI)) break;
        if (host_.engine().clock().time() >= until) {
            table.Add("the match of round " + std::to_string(round) + " did not end");
            // Null stands for a match that failed; the table's findings are still collected below
            // before the round is given up.
            gm = nullptr;
            break;
        }
        driver.AfterFrame();
    }
    for (std::string& b : table.Finish()) report_.broken.push_back(std::move(b));
    if (!gm) return false;

    MatchRunner::Report ranking;
    std::string why;
    if (!MatchRunner::ReadRanking(*gm, ranking, why)) {
        Broken("round " + std::to_string(round) + ": " + why);
        return false;
    }
    CareerRunner::Round result;
    result.round = round;
    for (const MatchRunner::Rank& rank : ranking.ranking)
        if (rank.seat == gm->idMainPlayer) result.place = rank.place;
    // Read before leaving the match scene: on the next menu start, EvaluateLeague blanks both
    // marks when this round decided the league.
    result.passed = K::IsSet(prefs.GetString(K::IsWinRound(round)));
    if (!K::IsSet(prefs.GetString(K::IsCompleteRound(round))))
        Broken("round " + std::to_string(round) + " ended but is not recorded as played");
    // The place stays 0 when the ranking lacks the main player, and that counts as not passed. If
    // the qualifying place is 2, place 2 must be recorded as passed and place 3 as not passed.
    if (result.passed != (result.place >= 1 && result.place <= TableRules::QualifyingPlace(round)))
        Broken("round " + std::to_string(round) + ": place " + std::to_string(result.place) + " recorded as " +
               (result.passed ? "passed" : "not passed"));
    report_.rounds.push_back(result);

    GameObject* exit = gm->endGameUI ? gm->endGameUI->FindChild("ButtonExit") : nullptr;
    if (!exit || !host_.Press(exit)) {
        Broken("the end panel of round " + std::to_string(round) + " offers no way to the menu");
        return false;
    }
    Frame();
    if (!EnterMenu()) return false;
    // The price of the round must still be gone here: neither the exit nor the menu's start may
    // give it back after a finished match.
    if (Energy() != energyBefore - 1)
        Broken("after round " + std::to_string(round) + " the energy is " + std::to_string(Energy()) + ", not " +
               std::to_string(energyBefore - 1));
    return true;
}

// Compares the rounds with a result that is already decided, so report_.trophies must be filled in
// first. Round numbers must run 0, 1, 2 and so on, and only the last round may be lost.
void Career::CheckTheCareer(int trophiesBefore) {
    const auto& rounds = report_.rounds;
    for (size_t i = 0; i < rounds.size(); ++i) {
        if (rounds[i].round != static_cast<int>(i)) Broken("the rounds were not played in order");
        const bool last = i + 1 == rounds.size();
        if (!last && !rounds[i].passed) Broken("the league went on after round " + std::to_string(i) + " was lost");
    }
    if (report_.result == "won") {
        // The size test comes first and keeps back() from being called on an empty list; the lost
        // branch tests empty() for the same reason.
        if (rounds.size() != kLeagueRounds || !rounds.back().passed) Broken("a won league without five passed rounds");
        if (report_.trophies != trophiesBefore + 1) Broken("a won league did not add one trophy");
    } else if (report_.result == "lost") {
        if (rounds.empty() || rounds.back().passed) Broken("a lost league whose last round was passed");
        if (report_.trophies != trophiesBefore) Broken("a lost league changed the trophies");
    }
}

CareerRunner::Report Career::Run() {
    report_.seed = seed_;
    // Stays in place unless the menu shows one of the two closing panels, so an early way out is
    // reported as stuck.
    report_.result = "stuck";
    GameScenes::Register(host_.engine());
    host_.engine().LoadSceneNow(host_.engine().SceneNameAt(0));
    PreferenceStore& prefs = host_.preferences();
    const int energyAtStart = 15;
    if (EnterMenu() && NameThePlayer() && Press("Canvas/ModeGame/Mode0")) {
        const int trophiesBefore = prefs.GetInt(K::Trophy);
        if (Energy() != energyAtStart) Broken("a new installation starts with " + std::to_string(Energy()) + " energy");
        for (int i = 0; i < kLeagueRounds && PlayRound(); ++i) {
            if (Shown("Canvas/PanelVictory")) {
                report_.result = "won";
                break;
            }
            if (Shown("Canvas/PanelStopTheGame")) {
                report_.result = "lost";
                break;
            }
            // After round 0 is passed the list holds one entry, and the menu must have stored
            // round 1.
            if (prefs.GetInt(K::CurRoundLeague) != static_cast<int>(report_.rounds.size()))
                Broken("the menu did not move the league on to round " + std::to_string(report_.rounds.size()));
        }
        report_.trophies = prefs.GetInt(K::Trophy);
        if (report_.result != "stuck") CheckTheCareer(trophiesBefore);
        const int entered = static_cast<int>(report_.rounds.size());
        // Each recorded round costs one energy, so three rounds must leave 12 of the 15.
        if (Energy() != energyAtStart - entered)
            Broken(std::to_string(entered) + " rounds entered left " + std::to_string(Energy()) + " energy");
    }
    // Read here as well because the block above is skipped when the menu, the name or the mode
    // button fails.
    report_.trophies = prefs.GetInt(K::Trophy);
    report_.energy = Energy();
    for (std::string& b : watch_.Finish()) report_.broken.push_back(std::move(b));
    return report_;
}

}  // namespace

// Each call builds its own host, and the report is copied out before that host is destroyed.
CareerRunner::Report CareerRunner::Run(uint64_t seed) { return Career(seed).Run(); }

}  // namespace vex
