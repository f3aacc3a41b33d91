/*
 * Plays a whole online match in one process by stepping headless clients and a room server on one
 * virtual clock. The constructor gives each client a delayed link to the server; Run then
 * repeatedly picks the client whose next frame is earliest, moves the server to that time, runs
 * the frame and compares new turn states with reference_. The afterFrame hook can change dropped_
 * and frozenUntil_, which Run applies before it picks again. At the end or the time limit it
 * gathers a report from each client.
 */
#include "hosts/headless/OnlineMatchRunner.h"

#include <algorithm>
#include <random>

#include "cards/GameplayManager.h"
#include "hosts/headless/FrameDelayTransport.h"
#include "hosts/headless/OnlineClient.h"
#include "platform/network/InProcessTransport.h"
#include "server/core/InProcessRoomServer.h"

namespace vex {

namespace {
constexpr const char* kNames[] = {"ALBA", "BRUNO", "CLEO", "DARIO", "EMMA", "FELIX", "GIA", "HUGO"};
}

OnlineMatchRunner::OnlineMatchRunner(Options options) : options_(std::move(options)) {
    server_ = std::make_unique<server::InProcessRoomServer>();
    server_->Core().SetLog([](std::string_view) {});
    const int seats = std::clamp(options_.seats, 2, 4);
    // With clients at 0 this is one per seat; 5 clients for 4 seats leaves one standing by.
    const int n = std::max(seats, options_.clients);
    for (int i = 0; i < n; ++i) {
        OnlineClient::Options o;
        // Gives each client its own repeatable seed: with seed 1, client 0 gets 7920 and client 1
        // gets 112649.
        o.seed = options_.seed * 7919 + static_cast<std::uint64_t>(i) * 104729 + 1;
        o.name = kNames[i % 8];
        o.seats = seats;
        o.minPause = options_.minPause;
        o.maxPause = options_.maxPause;
        o.taps = options_.taps;
        // The XOR makes the link's seed differ from the client's, so delays are not drawn from the
        // same seed as the play.
        const std::uint64_t linkSeed = o.seed ^ 0x5DEECE66Dull;
        // The slot stays null until the network service calls the factory, so users of links_ must
        // test for null. The lambda captures the index, not a pointer into the vector, which may
        // reallocate as it grows. links_ owns nothing: the transport belongs to whoever receives
        // it from the factory.
        links_.push_back(nullptr);
        const size_t slot = links_.size() - 1;
        clients_.push_back(std::make_unique<OnlineClient>(o, [this, slot, linkSeed]() {
            auto link =
                std::make_unique<FrameDelayTransport>(std::make_unique<net::InProcessTransport>(*server_), linkSeed,
                                                      options_.minDelayFrames, options_.maxDelayFrames);
            if (options_.delayMs > 0 || options_.jitterMs > 0)
                link->SetSecondsDelay(options_.delayMs / 1000.0, options_.jitterMs / 1000.0);
            links_[slot] = link.get();
            if (options_.incomingFault)
                link->incomingFault = [this, slot](std::string_view bytes) {
                    return options_.incomingFault(static_cast<int>(slot), bytes);
                };
            return std::unique_ptr<net::Transport>(std::move(link));
        }));
    }
    started_.assign(clients_.size(), false);
    dropped_.assign(clients_.size(), false);
    frozenUntil_.assign(clients_.size(), 0);
}

OnlineMatchRunner::~OnlineMatchRunner() {
    // The clients' transports point at the server: they go first.
    clients_.clear();
    server_.reset();
}

// A second call does nothing. The flag keeps Run from touching the link again and parks the
// client; a client that has not started has no link to close.
void OnlineMatchRunner::Drop(int i) {
    if (dropped_[static_cast<size_t>(i)]) return;
    dropped_[static_cast<size_t>(i)] = true;
    if (FrameDelayTransport* link = links_[static_cast<size_t>(i)]) link->Close();
}

// The first client to reach a turn sets the reference for it. With 5 reference states and a client
// holding 7, compared from 4, state 4 is checked and states 5 and 6 are appended. Stops at the
// first difference, since later turns would only repeat it.
bool OnlineMatchRunner::Compare(int i, size_t from, Report& r) {
    const auto& states = clients_[static_cast<size_t>(i)]->history().states();
    for (size_t k = from; k < states.size(); ++k) {
        if (k >= reference_.size()) {
            reference_.push_back(states[k]);
            continue;
        }
        if (states[k] != reference_[k]) {
            r.broken.push_back("tables apart: seed " + std::to_string(options_.seed) + ", client " + std::to_string(i) +
                               ", turn " + std::to_string(k) + ": " + states[k] + " | expected " + reference_[k]);
            return false;
        }
    }
    return true;
}

OnlineMatchRunner::Report OnlineMatchRunner::Run() {
    Report r;
    r.seats = std::clamp(options_.seats, 2, 4);
    r.seed = options_.seed;
    const size_t n = clients_.size();
    std::vector<double> next(n);
    std::vector<std::mt19937_64> frameRng;
    std::vector<size_t> compared(n, 0);
    constexpr double kNotYet = 1e18;
    for (size_t i = 0; i < n; ++i) {
        // Only client 0 is due at once; the others are parked at a time no run reaches until the
        // joining step below releases them.
        next[i] = i == 0 ? 0 : kNotYet;
        frameRng.emplace_back(options_.seed * 31 + i);
    }
    size_t waiting = 1;  // the next client to start
    std::vector<double> seatedAfter(n, -1);
    bool apart = false;
    size_t mostTurns = 0;  // the most turns a client has seen, and when the last of them began
    double lastTurnAt = 0;
    for (;;) {
        // The client whose frame comes first on the common clock runs it.
        size_t i = 0;
        // The strict comparison gives a tie to the lowest index, which keeps the order of frames
        // the same from run to run.
        for (size_t k = 1; k < n; ++k)
            if (next[k] < next[i]) i = k;
        now_ = next[i];
        server_->Advance(now_);
        OnlineClient& c = *clients_[i];
        // Starting is left until the client's first frame is due, so its scene loads at its join
        // time and not when the runner is built.
        if (!started_[i]) {
            started_[i] = true;
            c.Start();
        }
        const double frame = options_.frameJitter ? MatchRunner::JitteredFrameSeconds(frameRng[i]) : 1.0 / 60;
        // The delay by seconds follows the shared clock, while the delay by frames counts only
        // this client's own frames. Either way the link moves before the frame, so messages now
        // due are there for it.
        if (FrameDelayTransport* link = links_[i]; link && !dropped_[i]) {
            if (options_.delayMs > 0 || options_.jitterMs > 0)
                link->AdvanceTo(now_);
            else
                link->AdvanceFrame();
        }
        c.Frame(frame);
        next[i] = now_ + frame;
        if (seatedAfter[i] < 0 && c.Seated()) seatedAfter[i] = c.GameSeconds();
        if (c.history().states().size() > mostTurns) {
            mostTurns = c.history().states().size();
            lastTurnAt = now_;
        }
        // compared[i] remembers how far this client has been checked, so only new turns are looked
        // at. After the first difference no client is compared again, and the report holds one
        // such line instead of a flood.
        if (!apart && c.history().states().size() > compared[i]) {
            apart = !Compare(static_cast<int>(i), compared[i], r);
            compared[i] = c.history().states().size();
        }
        // The hook runs before the loop below so that a Drop or Freeze made in it already affects
        // the choice of the next frame.
        if (options_.afterFrame) options_.afterFrame(*this);
        for (size_t k = 0; k < n; ++k) {
            if (dropped_[k]) next[k] = kNotYet;  // a player who left runs no more frames
            // A freeze of 5 s made at time 10 moves the next frame to 15; the server and the other
            // clients carry on meanwhile.
            if (next[k] < frozenUntil_[k]) next[k] = frozenUntil_[k];
        }
        // Only the last client released can release more, once it is in a room. With 4 clients and
        // together at 2, client 0 releases 1 and 2 for the same moment, then client 2 releases 3.
        if (waiting < n && c.InRoom() && i + 1 == waiting) {
            const size_t last = std::min(n, waiting + static_cast<size_t>(std::max(1, options_.together)));
            for (; waiting < last; ++waiting) next[waiting] = now_ + options_.joinGapSeconds;
        }

        // Done when every client in the match shows its end panel; one that stood by and found
        // the room closed does not count.
        bool allEnded = true, anyPlaying = false;
        for (size_t k = 0; k < n; ++k) {
            if (dropped_[k]) continue;
            if (!started_[k] || !clients_[k]->InMatch()) continue;
            anyPlaying = true;
            allEnded = allEnded && clients_[k]->Ended();
        }
        // allEnded starts out true, so anyPlaying is what keeps the run from finishing before a
        // match has begun.
        if (anyPlaying && allEnded) {
            r.ended = true;
            break;
        }
        if (now_ > options_.stuckAfterGameSeconds) break;
    }
    r.seconds = now_;
    // Counts the reference states, which stop growing once the tables have differed.
    r.turns = static_cast<int>(reference_.size());
    const server::RoomCoreStats stats = server_->Core().Stats();
    r.serverMessagesIn = stats.messagesIn;
    r.serverMessagesOut = stats.messagesOut;
    r.tablesEqual = !apart;
    std::string firstState;
    std::vector<MatchRunner::Rank> firstRanking;
    bool first = true;
    for (size_t k = 0; k < n; ++k) {
        OnlineClient& c = *clients_[k];
        ClientReport cr;
        cr.seat = c.Seat();
        cr.seatedAfter = seatedAfter[k];
        cr.broken = c.Broken();
        cr.frames = c.frames();
        cr.presses = c.presses();
        cr.bytesSent = c.bytesSent();
        cr.bytesReceived = c.bytesReceived();
        cr.messagesSent = c.messagesSent();
        cr.messagesReceived = c.messagesReceived();
        if (GameplayManager* t = c.table()) {
            cr.finalState = TableHistory::StateOf(*t);
            MatchRunner::Report ranking;
            std::string why;
            // The ranking stays empty unless the end panel is fully shown and could be read.
            if (c.Ended() && MatchRunner::ReadRanking(*t, ranking, why)) cr.ranking = ranking.ranking;
        }
        for (const std::string& b : cr.broken) r.broken.push_back("client " + std::to_string(k) + ": " + b);
        // A run cut off at the limit has calls on their way: its tables are compared turn by turn only.
        if (!dropped_[k] && r.ended) {
            // The first client that was not dropped sets the final state the rest must match.
            // Rankings are looked at only when the states agree, and then by their length.
            if (first) {
                firstState = cr.finalState;
                firstRanking = cr.ranking;
                first = false;
            } else if (cr.finalState != firstState) {
                r.tablesEqual = false;
                r.broken.push_back("tables apart at the end: client " + std::to_string(k) + ": " + cr.finalState +
                                   " | client 0: " + firstState);
            } else if (cr.ranking.size() != firstRanking.size()) {
                r.tablesEqual = false;
                r.broken.push_back("rankings apart at the end: client " + std::to_string(k));
            }
        }
        r.clients.push_back(std::move(cr));
    }
    // A long match still under way at the limit is told from a stall by the last turn change.
    if (!r.ended)
        r.broken.push_back("stuck: seed " + std::to_string(options_.seed) + ": not every end panel showed after " +
                           std::to_string(static_cast<int>(now_)) + " s at turn " + std::to_string(r.turns) +
                           ", the last turn change " + std::to_string(static_cast<int>(now_ - lastTurnAt)) +
                           " s before");
    return r;
}

}  // namespace vex
