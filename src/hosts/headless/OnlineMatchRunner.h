#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/MatchRunner.h"

namespace vex {

class FrameDelayTransport;
class OnlineClient;
namespace server {
class InProcessRoomServer;
}

// Plays one online match in one process: 2 to 4 headless clients, each its own engine with the
// "GameplayOnline" scene, and one room core between them. Every message waits a number of
// frames drawn from the seed on its way in and out; the clients' frames run on one virtual clock,
// each with lengths of its own (jittered like a browser's, or 1/60 s). After every frame the
// client's table is checked, and its state at each turn change is compared with the same turn of
// the others: every client must take the same steps. Used by the online tests, the soak and the
// figures tool.
class OnlineMatchRunner {
public:
    struct Options {
        int seats = 4;
        int clients = 0;  // 0: one per seat; more stand by to take the place of one who left
        std::uint64_t seed = 1;
        bool frameJitter = false;
        int minDelayFrames = 0, maxDelayFrames = 4;  // each message waits this many frames of its client
        // Or, when either is above 0, each message waits delayMs ± jitterMs (uniform) of the
        // virtual clock on each hop (client to server, server to client), as a real network would.
        double delayMs = 0, jitterMs = 0;
        // Client 0 opens its scene at once; each later one this long after the one before it is
        // in a room (two who search at once would each open a room of their own and wait there).
        // The first `together` clients after client 0 all start at the same moment.
        double joinGapSeconds = 1.0;
        int together = 1;
        // A two-seat match now and then runs to some 340 turns (over 30 minutes of play).
        double stuckAfterGameSeconds = 3600;
        float minPause = 0.3f, maxPause = 1.5f;
        MatchDriver::Taps taps = MatchDriver::Taps::Person;
        // Called after every frame of every client: tests step in here (leave a room, send a call).
        std::function<void(OnlineMatchRunner&)> afterFrame;
        // Faults on the way in to client i (see FrameDelayTransport::Fault).
        std::function<int(int client, std::string_view bytes)> incomingFault;
    };
    struct ClientReport {
        int seat = -1;
        double seatedAfter = -1;  // game seconds from the scene load to the seat announcement's echo
        std::vector<std::string> broken;
        std::string finalState;
        std::vector<MatchRunner::Rank> ranking;
        std::uint64_t bytesSent = 0, bytesReceived = 0, messagesSent = 0, messagesReceived = 0;
        std::uint64_t frames = 0;
        int presses = 0;
    };
    struct Report {
        int seats = 0;
        std::uint64_t seed = 0;
        bool ended = false;  // every client's end panel is fully shown
        // Every client took the same steps and ended on the same table (cut off at the limit: the
        // same steps so far, since calls are still on their way).
        bool tablesEqual = false;
        int turns = 0;
        double seconds = 0;  // virtual seconds of the run
        std::uint64_t serverMessagesIn = 0, serverMessagesOut = 0;
        std::vector<std::string> broken;  // every client's, then the comparison's
        std::vector<ClientReport> clients;

        // The broken lines, each cut to `width` characters, one a line: a failure's message.
        std::string BrokenText(std::size_t width = 600) const {
            std::string out;
            for (const std::string& b : broken) out += b.substr(0, width) + "\n";
            return out;
        }
    };

    explicit OnlineMatchRunner(Options options);
    ~OnlineMatchRunner();

    Report Run();
    static Report Run(const Options& options) { return OnlineMatchRunner(options).Run(); }

    // For the afterFrame hook.
    int clientCount() const { return static_cast<int>(clients_.size()); }
    OnlineClient& client(int i) { return *clients_[static_cast<size_t>(i)]; }
    bool started(int i) const { return started_[static_cast<size_t>(i)]; }
    // Closes client i's connection from its side, as a player who shuts the tab.
    void Drop(int i);
    bool dropped(int i) const { return dropped_[static_cast<size_t>(i)]; }
    // Runs no frame of client i for this many seconds, as a page hidden in the background (its
    // engine is told of the pause by the caller).
    void Freeze(int i, double seconds) { frozenUntil_[static_cast<size_t>(i)] = now_ + seconds; }
    server::InProcessRoomServer& server() { return *server_; }
    double now() const { return now_; }

private:
    bool Compare(int i, size_t from, Report& r);

    Options options_;
    std::unique_ptr<server::InProcessRoomServer> server_;
    std::vector<std::unique_ptr<OnlineClient>> clients_;
    std::vector<FrameDelayTransport*> links_;
    std::vector<bool> started_, dropped_;
    std::vector<double> frozenUntil_;
    std::vector<std::string> reference_;  // the state of each turn, as the first client to reach it saw it
    double now_ = 0;
};

}  // namespace vex
