// vexolune-crowd: N real game clients against a running room server, each on the headless host
// with the "GameplayOnline" scene and the native WebSocket transport, each playing its seat by
// pressing what its scene shows. Prints one JSON line per finished match: the seats, each
// client's final table, the ranking and whether all tables were equal (every client took the same
// table through every turn and ended on the same one).
//   vexolune-crowd --server ws://HOST:PORT/ws --players N [--seed S] [--speed X] [--matches M]
//                  [--timeout SECONDS]
// --speed X: the game runs X times as fast as real time (1 plays like a person). The clients
// join one after another, each once the one before it is in a room, so that they meet in one
// room (or in the room of someone already searching, a browser player for example).
// Exit 0 when every match ended with all tables equal.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cards/GameplayManager.h"
#include "hosts/headless/MatchRunner.h"
#include "hosts/headless/OnlineClient.h"
#include "platform/native/WebSocketTransport.h"

using vex::OnlineClient;

namespace {

int Usage(const char* why) {
    std::fprintf(stderr,
                 "vexolune-crowd: %s\nusage: vexolune-crowd --server ws://HOST:PORT/ws --players N [--seed S] "
                 "[--speed X] [--matches M] [--timeout SECONDS]\n",
                 why);
    return 2;
}

struct Crowd {
    std::string url;
    int players = 4;
    std::uint64_t seed = 1;
    double speed = 1;
    int matches = 1;
    double timeout = 900;
};

// One match of the crowd: true when every client ended it on the same table.
bool PlayMatch(const Crowd& crowd, int match) {
    std::vector<std::unique_ptr<OnlineClient>> clients;
    const char* names[] = {"ALBA", "BRUNO", "CLEO", "DARIO", "EMMA", "FELIX", "GIA", "HUGO"};
    for (int i = 0; i < crowd.players; ++i) {
        OnlineClient::Options o;
        o.seed = crowd.seed * 1000003 + static_cast<std::uint64_t>(match) * 7919 + static_cast<std::uint64_t>(i);
        o.name = names[i % 8];
        const std::string url = crowd.url;
        clients.push_back(std::make_unique<OnlineClient>(o, [url] {
            return std::unique_ptr<vex::net::Transport>(std::make_unique<vex::net::WebSocketTransport>(url));
        }));
    }
    const double frame = 1.0 / 60;
    const auto step = std::chrono::duration<double>(frame / crowd.speed);
    const auto began = std::chrono::steady_clock::now();
    auto next = began;
    int started = 0;
    bool ended = false;
    while (!ended) {
        if (started < crowd.players && (started == 0 || clients[static_cast<size_t>(started - 1)]->InRoom()))
            clients[static_cast<size_t>(started++)]->Start();
        ended = started == crowd.players;
        for (int i = 0; i < started; ++i) {
            clients[static_cast<size_t>(i)]->Frame(frame);
            ended = ended && clients[static_cast<size_t>(i)]->Ended();
        }
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() > crowd.timeout) break;
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(step);
        std::this_thread::sleep_until(next);
    }

    nlohmann::json line;
    line["match"] = match;
    line["ended"] = ended;
    line["seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    bool equal = ended;
    const auto& reference = clients[0]->history().states();
    nlohmann::json seats = nlohmann::json::array(), tables = nlohmann::json::array(), broken = nlohmann::json::array();
    std::string first;
    for (int i = 0; i < crowd.players; ++i) {
        OnlineClient& c = *clients[static_cast<size_t>(i)];
        seats.push_back(c.Seat());
        vex::GameplayManager* t = c.table();
        const std::string state = t ? vex::TableHistory::StateOf(*t) : std::string();
        tables.push_back(state);
        if (i == 0) first = state;
        equal = equal && state == first && c.history().states() == reference;
        for (const std::string& b : c.Broken()) broken.push_back("client " + std::to_string(i) + ": " + b);
    }
    line["seats"] = seats;
    line["tables"] = tables;
    nlohmann::json ranking = nlohmann::json::array();
    if (vex::GameplayManager* t = clients[0]->table(); t && ended) {
        vex::MatchRunner::Report report;
        std::string why;
        if (vex::MatchRunner::ReadRanking(*t, report, why))
            for (const auto& r : report.ranking)
                ranking.push_back({{"place", r.place}, {"seat", r.seat}, {"name", r.name}, {"points", r.points}});
        else
            broken.push_back("client 0: end panel: " + why);
    }
    line["ranking"] = ranking;
    line["turns"] = reference.size();
    line["equal"] = equal;
    line["broken"] = broken;
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
    return equal;
}

}  // namespace

int main(int argc, char** argv) {
    Crowd crowd;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--server" && v) {
            crowd.url = v;
        } else if (a == "--players" && v) {
            crowd.players = std::atoi(v);
        } else if (a == "--seed" && v) {
            crowd.seed = std::strtoull(v, nullptr, 10);
        } else if (a == "--speed" && v) {
            crowd.speed = std::strtod(v, nullptr);
        } else if (a == "--matches" && v) {
            crowd.matches = std::atoi(v);
        } else if (a == "--timeout" && v) {
            crowd.timeout = std::strtod(v, nullptr);
        } else if (a == "-h" || a == "--help") {
            return Usage("plays online matches with N headless clients");
        } else {
            return Usage(("unknown or incomplete option " + a).c_str());
        }
        ++i;
    }
    if (crowd.url.rfind("ws://", 0) != 0) return Usage("--server needs a ws:// address");
    if (crowd.players < 1 || crowd.players > 4) return Usage("--players must be 1 to 4");
    if (!(crowd.speed > 0) || crowd.speed > 1000) return Usage("--speed must be above 0 and at most 1000");
    if (crowd.matches < 1) return Usage("--matches must be at least 1");
    bool all = true;
    for (int m = 0; m < crowd.matches; ++m) all = PlayMatch(crowd, m) && all;
    return all ? 0 : 1;
}
