#pragma once
// Matchmaking under load: players arrive and join-or-create rooms of four through the game's own
// client, which follows a cluster's moves by itself (against a server that makes no room for a
// join-random, they create one after "no room", as the game then does). Players arrive spread out
// (a few searches under way per worker) or in bursts that send their requests at one instant. Run
// once against one server and once spread over every server of a cluster, so the two sets of
// figures sit side by side.
#include <cstdint>
#include <string>
#include <vector>

#include "LatencyHistogram.h"

namespace vex::server {

class MatchmakingRun {
public:
    struct Figures {
        int servers = 0;
        int players = 0;
        int seated = 0;
        int failed = 0;  // players that were never seated (a disconnect, or no answer in time)
        int moved = 0;   // seated on another server than the one they connected to
        int rooms = 0;
        int filledRooms = 0;  // rooms that reached four players
        double seconds = 0;
        double joinsPerSecond = 0;
        double p50Ms = 0, p99Ms = 0;  // from join-random to seated
        std::vector<std::string> firstErrors;
    };

    // `urls`: ws:// addresses of the servers, the players spread over them in turn. `burst` > 0: the
    // players come in groups of that many, connected first and then asking all at once, a group
    // after the previous one is seated (workers and searches are then not used).
    MatchmakingRun(std::vector<std::string> urls, int players, int workers, int searchesPerWorker, int burst = 0);
    Figures Run();

private:
    Figures RunBursts();
    std::vector<std::string> urls_;
    int players_;
    int workers_;
    int searchesPerWorker_;
    int burst_;
};

}  // namespace vex::server
