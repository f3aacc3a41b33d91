// The turn watchdog and the network failures of an online match, on the virtual clock, with
// chosen messages lost or held back on their way in to one client.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>

#include "cards/GameplayManager.h"
#include "cards/TableRules.h"
#include "hosts/headless/OnlineClient.h"
#include "hosts/headless/OnlineMatchRunner.h"
#include "keys/StoredKeys.h"
#include "match/GameManager.h"
#include "online/OnlineSession.h"
#include "online/RemoteCalls.h"
#include "online/IdleTurnAutoplay.h"
#include "online/TableNetworkOnline.h"
#include "online/TurnWatchdog.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "platform/Text.h"
#include "platform/network/ProtocolCodec.h"

namespace vex {
namespace {

// A remote call as it arrives, or an empty name for any other message.
struct Arrival {
    std::string name;
    std::vector<std::int64_t> ints;
};

Arrival Read(std::string_view bytes) {
    Arrival a;
    net::Json m;
    if (!net::ProtocolCodec::Decode(bytes, m) || net::ProtocolCodec::TypeOf(m) != "rpc") return a;
    std::string_view name;
    if (!net::ProtocolCodec::ReadString(m, "name", name)) return a;
    a.name = std::string(name);
    if (auto args = m.find("args"); args != m.end() && args->is_array())
        for (const auto& v : *args)
            if (v.is_number_integer()) a.ints.push_back(v.get<std::int64_t>());
    return a;
}

TurnWatchdog* WatchdogOf(OnlineClient& c) {
    c.table();  // makes the client's engine the current one
    return TurnWatchdog::Instance;
}

std::string EndText(OnlineClient& c) { return c.table()->endGameUI->GetChild(1)->GetComponent<Text>()->text; }

bool NumberCardAt(GameplayManager& t, std::int64_t seat, std::int64_t index) {
    if (seat < 0 || seat > 3) return false;
    const auto& ids = t.IdListOf(static_cast<int>(seat));
    if (index < 0 || index >= static_cast<std::int64_t>(ids.size())) return false;
    TableRules::Face f;
    return TableRules::ParseCardId(ids[static_cast<size_t>(index)], f.value, f.colour) && f.value <= 9;
}

bool LoggedAnywhere(OnlineMatchRunner& runner, const char* fragment) {
    for (int i = 0; i < runner.clientCount(); ++i)
        if (runner.client(i).host().LogContains(fragment)) return true;
    return false;
}

void ExpectNetworkErrorEverywhere(OnlineMatchRunner& runner, const OnlineMatchRunner::Report& r) {
    EXPECT_TRUE(r.ended);
    for (int i = 0; i < runner.clientCount(); ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        EXPECT_TRUE(runner.client(i).table()->isNetworkError);
        EXPECT_EQ(EndText(runner.client(i)), "Network error!");
    }
}

// The first check of a match compares counters nobody has reported yet (all 0) and passes; one
// answer held back past the next check makes that one check fail, and the check after it, which
// finds the answer in, clears the count.
TEST(TurnWatchdog, TheFirstCheckPassesAndOneLateAnswerFailsOneCheck) {
    OnlineMatchRunner::Options o;
    o.seats = 2;
    o.seed = 3;
    o.minPause = o.maxPause = 9.0f;  // turns long enough for several checks
    int heldAt = -1;
    OnlineMatchRunner* self = nullptr;
    bool firstChecked = false, firstPassed = false;
    int failedBefore = -1, checksBefore = -1, failedAfter = -1, countAfter = -1;
    o.incomingFault = [&](int i, std::string_view bytes) {
        if (heldAt >= 0 || !self || !self->started(i)) return 0;
        const Arrival a = Read(bytes);
        GameplayManager* t = self->client(i).table();
        if (a.name != RemoteCalls::SetIdTurnPlayerCheck || a.ints.size() != 2 || !t) return 0;
        if (t->SeatToPlay() != t->idMainPlayer || a.ints[0] == t->idMainPlayer) return 0;
        // Hold the other seat's answer once this client's own answer to the question is in, so
        // that the next check sees exactly one counter behind.
        const int stored = a.ints[0] == 0 ? t->idTurnPlayerCheck1 : t->idTurnPlayerCheck2;
        const int own = t->idMainPlayer == 0 ? t->idTurnPlayerCheck1 : t->idTurnPlayerCheck2;
        if (stored == a.ints[1] || own != t->idTurnPlayer || self->client(i).history().states().size() < 2) return 0;
        heldAt = i;
        failedBefore = TurnWatchdog::Instance->checksFailed;
        checksBefore = TurnWatchdog::Instance->checksMade;
        return 150;  // 2.5 s: past the next check
    };
    o.afterFrame = [&](OnlineMatchRunner& run) {
        for (int i = 0; i < run.clientCount(); ++i) {
            if (!run.started(i)) continue;
            TurnWatchdog* w = WatchdogOf(run.client(i));
            GameplayManager* t = run.client(i).table();
            if (!w || !t) continue;
            if (!firstChecked && w->checksMade == 1) {
                firstChecked = true;
                firstPassed = w->checksFailed == 0;
            }
            if (i == heldAt && failedAfter < 0 && w->checksMade == checksBefore + 2) {
                failedAfter = w->checksFailed;
                countAfter = t->countErrorNetwork;
            }
        }
    };
    OnlineMatchRunner runner(o);
    self = &runner;
    const OnlineMatchRunner::Report r = runner.Run();
    EXPECT_TRUE(firstChecked && firstPassed) << r.seconds << " " << (r.broken.empty() ? "" : r.broken[0]);
    ASSERT_GE(heldAt, 0);
    // The check after the hold fails, the one after that passes.
    EXPECT_EQ(failedAfter - failedBefore, 1);
    EXPECT_EQ(countAfter, 0);
    EXPECT_TRUE(r.ended);
    for (int i = 0; i < runner.clientCount(); ++i) EXPECT_FALSE(runner.client(i).table()->isNetworkError);
}

// A call lost on its way to one client leaves that table a turn behind, and a client that stops
// answering leaves its reported counter behind: every later check of the turn player fails, and
// the fifth ends the match for all. (When the next turn is too short for five checks, say an
// automatic draw, the table behind waits for a player who does not think the turn is theirs, and
// the time without progress ends it; every faulty run ends as a network error either way.)
TEST(TurnWatchdog, TablesApartEndTheMatchForAllAfterTheFifthFailingCheck) {
    enum class Fault { LostPlayACard, LostNextTurn, StopsAnswering };
    for (const Fault fault : {Fault::LostPlayACard, Fault::LostNextTurn, Fault::StopsAnswering}) {
        SCOPED_TRACE(fault == Fault::LostPlayACard  ? "lost PlayACard"
                     : fault == Fault::LostNextTurn ? "lost NextTurn"
                                                    : "stops answering");
        bool done = false;
        for (std::uint64_t seed = 1; seed <= 6 && !done; ++seed) {
            OnlineMatchRunner::Options o;
            o.seed = seed;
            o.minPause = o.maxPause = 14.0f;  // turns long enough for five checks
            OnlineMatchRunner* self = nullptr;
            int faulty = -1;
            o.incomingFault = [&](int i, std::string_view bytes) {
                if (!self || !self->started(i)) return 0;
                GameplayManager* t = self->client(i).table();
                if (!t) return 0;
                const Arrival a = Read(bytes);
                if (faulty >= 0) {
                    return i == faulty && fault == Fault::StopsAnswering &&
                                   a.name == RemoteCalls::RequestAllClient_IdTurnPlayerCheck
                               ? -1
                               : 0;
                }
                const bool across = (t->SeatToPlay() + 2) % 4 == t->idMainPlayer;
                bool hit = false;
                if (fault == Fault::LostPlayACard)
                    hit = a.name == RemoteCalls::PlayACard && a.ints.size() == 2 && across &&
                          NumberCardAt(*t, a.ints[0], a.ints[1]);
                else if (fault == Fault::LostNextTurn)
                    hit = a.name == RemoteCalls::NextTurn && across;
                else
                    hit = a.name == RemoteCalls::RequestAllClient_IdTurnPlayerCheck &&
                          self->client(i).history().states().size() >= 3 && t->SeatToPlay() != t->idMainPlayer;
                if (!hit) return 0;
                faulty = i;
                return -1;
            };
            OnlineMatchRunner runner(o);
            self = &runner;
            const OnlineMatchRunner::Report r = runner.Run();
            if (faulty < 0) continue;
            ExpectNetworkErrorEverywhere(runner, r);
            done = LoggedAnywhere(runner, "the turn counters disagreed at 5 checks in a row");
        }
        EXPECT_TRUE(done);
    }
}

// Two seats and a lost play: each table believes the other player holds the turn, so nobody
// checks. Every client then ends the match once it has seen no turn progress for the set time.
TEST(TurnWatchdog, AMatchThatNobodyWatchesEndsAfterTheTimeWithoutProgress) {
    OnlineMatchRunner::Options o;
    o.seats = 2;
    o.seed = 5;
    OnlineMatchRunner* self = nullptr;
    int lostAt = -1;
    double lostWhen = 0;
    o.incomingFault = [&](int i, std::string_view bytes) {
        if (lostAt >= 0 || !self || !self->started(i)) return 0;
        GameplayManager* t = self->client(i).table();
        const Arrival a = Read(bytes);
        if (!t || a.name != RemoteCalls::PlayACard || a.ints.size() != 2 || t->SeatToPlay() == t->idMainPlayer ||
            !NumberCardAt(*t, a.ints[0], a.ints[1]) || self->client(i).history().states().size() < 3)
            return 0;
        lostAt = i;
        lostWhen = self->now();
        return -1;
    };
    OnlineMatchRunner runner(o);
    self = &runner;
    const OnlineMatchRunner::Report r = runner.Run();
    ASSERT_GE(lostAt, 0);
    ExpectNetworkErrorEverywhere(runner, r);
    EXPECT_TRUE(LoggedAnywhere(runner, "has not been heard from for 45 s"));
    // Not before the set time, and not long after it (the slow-motion ending and panel follow).
    EXPECT_GT(r.seconds - lostWhen, TurnWatchdog::kDefaultNoProgressSeconds);
    EXPECT_LT(r.seconds - lostWhen, TurnWatchdog::kDefaultNoProgressSeconds + 20);
}

// A player who thinks longer than the time without turn progress is still heard from: the
// checks that their client sends every 2 s keep the others waiting.
TEST(TurnWatchdog, ASlowButLivePlayerIsNotEndedByTheTimeWithoutProgress) {
    OnlineMatchRunner::Options o;
    o.seats = 2;
    o.seed = 2;
    o.minPause = o.maxPause = static_cast<float>(TurnWatchdog::kDefaultNoProgressSeconds + 15);
    o.stuckAfterGameSeconds = 400;
    OnlineMatchRunner runner(o);
    const OnlineMatchRunner::Report r = runner.Run();
    EXPECT_GE(runner.client(0).history().states().size(), 4u);
    for (int i = 0; i < runner.clientCount(); ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        EXPECT_FALSE(runner.client(i).table()->isNetworkError);
        EXPECT_GT(WatchdogOf(runner.client(i))->checksMade, 20);
    }
}

// A seated player who floods the others with questions gets one answer from each of them, not
// one per question: the answers would spend the others' allowance at the room service.
TEST(TurnWatchdog, AFloodOfQuestionsGetsOneAnswerFromEachClient) {
    OnlineMatchRunner::Options o;
    o.seats = 3;
    o.seed = 2;
    o.stuckAfterGameSeconds = 90;
    double floodAt = -1;
    std::map<std::int64_t, int> answers;  // seat -> answers that reached the asker right after the flood
    OnlineMatchRunner* self = nullptr;
    o.incomingFault = [&](int i, std::string_view bytes) {
        if (i != 0 || floodAt < 0 || !self || self->now() > floodAt + 0.4) return 0;
        const Arrival a = Read(bytes);
        if (a.name == RemoteCalls::SetIdTurnPlayerCheck && a.ints.size() == 2) ++answers[a.ints[0]];
        return 0;
    };
    o.afterFrame = [&](OnlineMatchRunner& run) {
        if (floodAt >= 0 || !run.client(0).InMatch() || run.client(0).history().states().size() < 2) return;
        run.client(0).table();  // client 0's engine
        for (int k = 0; k < 10; ++k)
            OnlineSession::Instance->client()->Rpc(RemoteCalls::kTableView,
                                                   RemoteCalls::RequestAllClient_IdTurnPlayerCheck,
                                                   net::RpcTarget::AllViaServer, {});
        floodAt = run.now();
    };
    OnlineMatchRunner runner(o);
    self = &runner;
    runner.Run();
    ASSERT_GE(floodAt, 0);
    ASSERT_EQ(answers.size(), 3u);
    for (const auto& [seat, n] : answers) EXPECT_LE(n, 2) << "seat " << seat;
    EXPECT_TRUE(LoggedAnywhere(runner, "the extra questions are not answered"));
}

// The quit rule: closing the page during a match under way costs 15 rating points, once; hiding it
// and coming back before the server gives up on the silent client costs nothing and the match
// goes on; staying away past the server's idle limit ends the match and costs the same as a quit.
TEST(TurnWatchdog, QuittingOrStayingAwayCostsFifteenAndHidingAMomentCostsNothing) {
    enum class Leave { Quit, HideAndReturn };
    struct Case {
        const char* what;
        bool searching;
        Leave leave;
        double hiddenSeconds;
        int cost;
        bool matchGoesOn;
    };
    for (const Case c : {Case{"quit during the search", true, Leave::Quit, 0, 0, false},
                         Case{"quit during play (hidden first)", false, Leave::Quit, 0, 15, false},
                         Case{"hidden 5 s during play", false, Leave::HideAndReturn, 5, 0, true},
                         Case{"hidden 20 s during play", false, Leave::HideAndReturn, 20, 0, true},
                         Case{"hidden 60 s during play", false, Leave::HideAndReturn, 60, 15, false}}) {
        SCOPED_TRACE(c.what);
        OnlineMatchRunner::Options o;
        o.seats = 2;
        o.seed = 4;
        o.stuckAfterGameSeconds = 900;
        int before = -1;
        bool left = false, back = false;
        double backAt = 0;
        o.afterFrame = [&](OnlineMatchRunner& run) {
            if (!run.started(0) || run.dropped(0)) return;
            OnlineClient& me = run.client(0);
            Engine& e = me.host().engine();
            if (left && !back && run.now() >= backAt) {
                back = true;
                e.Resume();
                return;
            }
            if (left) return;
            const bool playing = me.InMatch() && me.history().states().size() >= 2;
            const bool searching = me.InRoom() && !me.InMatch();
            if (c.searching ? !searching : !playing) return;
            before = me.host().preferences().GetInt(StoredKeys::Elo);
            left = true;
            e.Pause();
            if (c.leave == Leave::Quit) {
                e.Quit();
                run.Drop(0);
                return;
            }
            run.Freeze(0, c.hiddenSeconds);
            backAt = run.now() + c.hiddenSeconds;
        };
        OnlineMatchRunner runner(o);
        const OnlineMatchRunner::Report r = runner.Run();
        ASSERT_TRUE(left);
        EXPECT_EQ(before - runner.client(0).host().preferences().GetInt(StoredKeys::Elo), c.cost);
        if (c.matchGoesOn) {
            EXPECT_TRUE(back);
            EXPECT_TRUE(r.ended && r.tablesEqual) << (r.broken.empty() ? "" : r.broken.front());
            for (int i = 0; i < runner.clientCount(); ++i)
                EXPECT_FALSE(runner.client(i).table()->isNetworkError) << "client " << i;
        }
    }
}

// Tables truly apart can both keep taking turns (each client's own table drives its own seat), so
// the counters may disagree and keep moving: once they have disagreed at more checks in a row than
// a table behind on stalled frames needs to meet the others, the match ends for all. Here one
// client stops answering and reports a counter of its own that moves every second.
TEST(TurnWatchdog, ACounterThatKeepsMovingWithoutMeetingTheOthersEndsTheMatch) {
    OnlineMatchRunner::Options o;
    o.seats = 2;
    o.seed = 3;
    // The turns of the asker are long enough for every check the bound allows.
    o.minPause = o.maxPause = TurnWatchdog::kCheckSeconds * (TurnWatchdog::kDisagreeingChecksToEnd + 3);
    o.incomingFault = [](int i, std::string_view bytes) {
        return i == 1 && Read(bytes).name == RemoteCalls::RequestAllClient_IdTurnPlayerCheck ? -1 : 0;
    };
    double reportedAt = 0;
    int fake = 1000000;
    o.afterFrame = [&](OnlineMatchRunner& run) {
        if (!run.started(1) || !run.client(1).InMatch() || !run.client(1).Seated()) return;
        if (run.now() - reportedAt < 1.0) return;
        reportedAt = run.now();
        GameplayManager* t = run.client(1).table();
        if (TurnWatchdog* w = TurnWatchdog::Instance; w && t) w->SetIdTurnPlayerCheck_RPC(t->idMainPlayer, ++fake);
    };
    OnlineMatchRunner runner(o);
    const OnlineMatchRunner::Report r = runner.Run();
    ExpectNetworkErrorEverywhere(runner, r);
    EXPECT_TRUE(LoggedAnywhere(runner, "moving but never meeting"));
    EXPECT_FALSE(LoggedAnywhere(runner, "checks in a row;"));  // not the rule for counters standing still
}

// A phone that stalls now and then: its frames stop for 0.5-3 s and its game clock loses that
// time, so its table takes every turn late, later still after each stall, while the others play
// on (only a decision of its own player makes the others wait for it). It takes the same turns:
// neither the turn player's checks, which find its counter behind but moving, nor a decision that
// waits for it while it keeps changing turns, end the match.
TEST(TurnWatchdog, ATableBehindOnStalledFramesIsNotTakenForTablesApart) {
    struct Case {
        int seats;
        std::uint64_t seed;
        MatchDriver::Taps taps;
        double stallsPerSecond;  // among all clients
    };
    double largestLag = 0;
    // Seed 25: the jittered frames' own stalls (cut to 1/3 s of game time) are enough. Seed 104:
    // the keep of a later turn reaches a table still flying a card that passes two seats. Seed 202:
    // stalls that put one table more than a decision's wait behind the other.
    for (const Case c : {Case{2, 25, MatchDriver::Taps::Person, 0}, Case{2, 34, MatchDriver::Taps::Person, 0.1},
                         Case{2, 75, MatchDriver::Taps::Person, 0.1}, Case{2, 160, MatchDriver::Taps::Person, 0.1},
                         Case{2, 97, MatchDriver::Taps::Eager, 0.1}, Case{2, 38, MatchDriver::Taps::Eager, 0.2},
                         Case{4, 104, MatchDriver::Taps::Person, 0.3}, Case{2, 202, MatchDriver::Taps::Person, 0.3}}) {
        SCOPED_TRACE("seats " + std::to_string(c.seats) + ", seed " + std::to_string(c.seed));
        OnlineMatchRunner::Options o;
        o.seats = c.seats;
        o.seed = c.seed;
        o.frameJitter = true;
        o.maxDelayFrames = 6;
        o.minPause = 0.05f;
        o.maxPause = 0.3f;
        o.taps = c.taps;
        o.stuckAfterGameSeconds = 20000;  // eager players draw a lot: long matches
        std::mt19937_64 rng(c.seed * 977 + 5);
        double lastFrameAt = 0;
        std::vector<std::vector<double>> reachedAt(4);  // client -> when it reached each turn
        o.afterFrame = [&](OnlineMatchRunner& run) {
            std::uniform_real_distribution<double> unit(0, 1);
            const double elapsed = run.now() - lastFrameAt;
            lastFrameAt = run.now();
            if (unit(rng) < c.stallsPerSecond * elapsed) {
                const int who = static_cast<int>(unit(rng) * run.clientCount()) % run.clientCount();
                run.Freeze(who, 0.5 + 2.5 * unit(rng));
            }
            for (int i = 0; i < run.clientCount(); ++i)
                while (reachedAt[i].size() < run.client(i).history().states().size()) reachedAt[i].push_back(run.now());
        };
        OnlineMatchRunner runner(o);
        const OnlineMatchRunner::Report r = runner.Run();
        EXPECT_TRUE(r.ended && r.tablesEqual && r.broken.empty()) << (r.broken.empty() ? "" : r.broken.front());
        for (int i = 0; i < runner.clientCount(); ++i)
            EXPECT_FALSE(runner.client(i).table()->isNetworkError) << "client " << i;
        for (size_t turn = 0; turn < reachedAt[0].size() && turn < reachedAt[1].size(); ++turn)
            largestLag = std::max(largestLag, std::abs(reachedAt[0][turn] - reachedAt[1][turn]));
    }
    // The stalls put a table further behind than a decision may wait.
    EXPECT_GT(largestLag, TableNetworkOnline::kDecisionWaitSeconds);
}

// A player who stops touching the phone: after 30 s of an untouched turn a countdown from 10 s
// shows, and then the computer player's move is made on that client, through the taps' calls; the
// match plays to its end on equal tables, and the watchdog ends nothing.
TEST(TurnWatchdog, AnIdleTurnIsPlayedForThePlayerAfterACountdown) {
    OnlineMatchRunner::Options o;
    o.seats = 2;
    o.seed = 6;
    o.stuckAfterGameSeconds = 7200;
    double countdownAt = -1, lastIdle = 0, moveAfter = -1;
    std::string firstText;
    o.afterFrame = [&](OnlineMatchRunner& run) {
        if (!run.started(1)) return;
        OnlineClient& idle = run.client(1);
        idle.SetPassive(true);
        idle.host().engine().MakeCurrent();
        auto* autoplay = idle.host().FindObjectOfType<IdleTurnAutoplay>();
        if (!autoplay || moveAfter >= 0) return;
        GameObject* label = idle.host().Find("NetworkStatus/AutoPlay");
        if (countdownAt < 0 && label && label->activeInHierarchy()) {
            countdownAt = autoplay->idleSeconds();
            firstText = label->GetComponent<Text>()->text;
        }
        if (autoplay->movesMade() > 0) moveAfter = lastIdle;  // the wait as its last frame saw it
        lastIdle = autoplay->idleSeconds();
    };
    OnlineMatchRunner runner(o);
    const OnlineMatchRunner::Report r = runner.Run();
    EXPECT_TRUE(r.ended && r.tablesEqual && r.broken.empty()) << (r.broken.empty() ? "" : r.broken.front());
    EXPECT_NEAR(countdownAt, IdleTurnAutoplay::kIdleSeconds, 0.05);
    EXPECT_EQ(firstText, "AUTO PLAY IN 10");
    EXPECT_NEAR(moveAfter, IdleTurnAutoplay::kIdleSeconds + IdleTurnAutoplay::kCountdownSeconds, 0.05);
    runner.client(1).host().engine().MakeCurrent();
    EXPECT_GT(runner.client(1).host().FindObjectOfType<IdleTurnAutoplay>()->movesMade(), 3);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(runner.client(i).table()->isNetworkError) << "client " << i;
}

}  // namespace
}  // namespace vex
