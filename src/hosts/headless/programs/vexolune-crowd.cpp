// vexolune-crowd: N real game clients against a running room server, each on the headless host
// with the "GameplayOnline" scene and the native WebSocket transport, each playing its seat by
// pressing what its scene shows. Prints one JSON line per finished match: the seats, each
// client's final table, the ranking and whether all tables were equal (every client took the same
// table through every turn and ended on the same one).
//   vexolune-crowd --server ws://HOST:PORT/ws --players N [--seed S] [--speed X] [--matches M]
//                  [--timeout SECONDS] [--latency MS] [--jitter MS] [--tamper]
//   vexolune-crowd --server ws://HOST:PORT/ws --private create --seats S [--seed S] [--speed X]
//   vexolune-crowd --server ws://HOST:PORT/ws --private join --code C --seats S [--seed S] [--speed X]
// --latency MS --jitter MS: every message each client sends and receives is held MS ± JITTER
// milliseconds of real time (uniform, in order, as on one TCP connection), a phone's network.
// --speed X: the game runs X times as fast as real time (1 plays like a person); the network's
// timeouts stay those of real time. The clients
// join one after another, each once the one before it is in a room, so that they meet in one
// room (or in the room of someone already searching, a browser player for example).
// The private mode plays one client through the panels of "GameplayOnlinePrivate": create prints
// the room's code as a JSON line {"code":...} as soon as it is on screen, then plays; join types
// the code (exactly as given) and plays, or says why no room was found and exits 1.
// --server A,B,C: several servers of a cluster; the clients start on them in turn and follow the
// cluster's moves; each line then says where every client was seated ("rooms") and how many moved.
// --tamper: the last client to join plays honestly and, every few game seconds beside its honest
// calls, sends one call a tampered client could (another seat's card through the master, a draw out
// of turn, an unplayable card out of turn, a NextTurn of its own, a colour outside 0-3) without
// applying it itself; the line counts them under "tamper". The server's referee refuses them; with
// --referee off, the clients' own checks are all that stand in their way.
// Exit 0 when every match ended with all tables equal.
#include <sys/resource.h>

#include <algorithm>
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
#include "hosts/headless/TamperDriver.h"
#include "hosts/headless/MatchRunner.h"
#include "hosts/headless/OnlineClient.h"
#include "hosts/headless/FrameDelayTransport.h"
#include "platform/native/WebSocketTransport.h"

using vex::OnlineClient;

namespace {

int Usage(const char* why) {
    std::fprintf(stderr,
                 "vexolune-crowd: %s\nusage: vexolune-crowd --server ws://HOST:PORT/ws --players N [--seed S] "
                 "[--speed X] [--matches M] [--timeout SECONDS] [--latency MS] [--jitter MS] [--tamper]\n"
                 "       vexolune-crowd --server ws://HOST:PORT/ws --private create|join [--code C] --seats S "
                 "[--seed S] [--speed X] [--timeout SECONDS]\n",
                 why);
    return 2;
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

struct Crowd {
    std::string url;                // as given: one address, or several separated by commas
    std::vector<std::string> urls;  // the servers
    int players = 4;
    std::uint64_t seed = 1;
    double speed = 1;
    int matches = 1;
    double timeout = 900;
    double latencyMs = 0, jitterMs = 0;
    bool tamper = false;
    OnlineClient::Options::Private privateRoom = OnlineClient::Options::Private::No;
    std::string code;
    int seats = 0;
};

// One match of the crowd: true when every client ended it on the same table. `lost`: a client's
// connection went down, and no later match would fare better.
bool PlayMatch(const Crowd& crowd, int match, bool& lost) {
    // The delaying links, by client (the scene owns them; a new scene makes a new one).
    std::vector<vex::FrameDelayTransport*> links;
    links.reserve(static_cast<size_t>(crowd.players));
    std::vector<std::unique_ptr<OnlineClient>> clients;
    std::vector<std::shared_ptr<vex::net::WebSocketTransport*>> transports;   // each client's, once made
    std::vector<std::string> rooms(static_cast<std::size_t>(crowd.players));  // where each was seated
    const char* names[] = {"ALBA", "BRUNO", "CLEO", "DARIO", "EMMA", "FELIX", "GIA", "HUGO"};
    for (int i = 0; i < crowd.players; ++i) {
        OnlineClient::Options o;
        o.seed = crowd.seed * 1000003 + static_cast<std::uint64_t>(match) * 7919 + static_cast<std::uint64_t>(i);
        o.name = names[i % 8];
        o.speed = crowd.speed;
        if (crowd.privateRoom != OnlineClient::Options::Private::No) {
            o.privateRoom = crowd.privateRoom;
            o.seats = crowd.seats;
            o.code = crowd.code;
        }
        // Several servers (a cluster): the clients start on them in turn and follow their moves.
        const std::string url = crowd.urls[static_cast<std::size_t>(i) % crowd.urls.size()];
        auto made = std::make_shared<vex::net::WebSocketTransport*>(nullptr);
        transports.push_back(made);
        const double latency = crowd.latencyMs / 1000, jitter = crowd.jitterMs / 1000;
        const std::uint64_t linkSeed = o.seed ^ 0x5DEECE66Dull;
        links.push_back(nullptr);
        const size_t slot = links.size() - 1;
        clients.push_back(std::make_unique<OnlineClient>(o, [url, made, latency, jitter, linkSeed, slot, &links] {
            auto socket = std::make_unique<vex::net::WebSocketTransport>(url);
            *made = socket.get();
            if (latency <= 0 && jitter <= 0) return std::unique_ptr<vex::net::Transport>(std::move(socket));
            auto link = std::make_unique<vex::FrameDelayTransport>(std::move(socket), linkSeed, 0, 0);
            link->SetSecondsDelay(latency, jitter);
            links[slot] = link.get();
            return std::unique_ptr<vex::net::Transport>(std::move(link));
        }));
    }
    const double frame = 1.0 / 60;
    const auto step = std::chrono::duration<double>(frame / crowd.speed);
    const auto began = std::chrono::steady_clock::now();
    const double cpu0 = CpuSeconds();
    auto next = began;
    int started = 0;
    std::vector<double> startedAt(static_cast<size_t>(crowd.players), 0),
        seatedAfter(static_cast<size_t>(crowd.players), -1);
    auto wall = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
    bool ended = false, lostAny = false, codePrinted = false;
    std::unique_ptr<vex::TamperDriver> tamper;
    if (crowd.tamper) tamper = std::make_unique<vex::TamperDriver>(crowd.seed * 31 + static_cast<std::uint64_t>(match));
    while (!ended && !lostAny) {
        if (crowd.privateRoom == OnlineClient::Options::Private::Create && !codePrinted && started > 0) {
            if (const std::string code = clients[0]->PrivateCode(); !code.empty()) {
                std::printf("%s\n", nlohmann::json{{"code", code}}.dump().c_str());
                std::fflush(stdout);
                codePrinted = true;
            }
        }

        if (started < crowd.players && (started == 0 || clients[static_cast<size_t>(started - 1)]->InRoom())) {
            startedAt[static_cast<size_t>(started)] = wall();
            clients[static_cast<size_t>(started++)]->Start();
        }
        ended = started == crowd.players;
        for (int i = 0; i < started; ++i) {
            OnlineClient& c = *clients[static_cast<size_t>(i)];
            if (vex::FrameDelayTransport* link = links[static_cast<size_t>(i)]) link->AdvanceTo(wall());
            c.Frame(frame);
            if (tamper && i == crowd.players - 1) tamper->Frame(c);
            ended = ended && c.Ended();
            // The failed join disconnects by itself: say why before it reads as a lost connection.
            if (crowd.privateRoom == OnlineClient::Options::Private::Join && c.JoinFailed()) {
                const std::string why = c.JoinFailure();
                if (why.find("try again in") != std::string::npos) {
                    std::fprintf(stderr, "vexolune-crowd: the server holds back joins from this address: %s\n",
                                 why.c_str());
                    lost = true;
                    return false;
                }
                std::fprintf(stderr,
                             "vexolune-crowd: no room of %d seats has the code \"%s\" (codes are exact: capitals, "
                             "small letters and spaces count); the server said: %s\n",
                             crowd.seats, crowd.code.c_str(), c.JoinFailure().c_str());
                lost = true;
                return false;
            }
            if (const std::string lost = c.LostConnection(); !lost.empty() && !c.Ended()) {
                std::fprintf(stderr, "vexolune-crowd: client %d lost its connection to %s (%s)\n", i, crowd.url.c_str(),
                             lost.c_str());
                lostAny = true;
            }
            if (seatedAfter[static_cast<size_t>(i)] < 0 && c.Seated()) {
                seatedAfter[static_cast<size_t>(i)] = wall() - startedAt[static_cast<size_t>(i)];
                const auto* transport = *transports[static_cast<size_t>(i)];
                rooms[static_cast<size_t>(i)] = (transport ? transport->Url() : std::string()) + " " + c.RoomName();
            }
        }
        if (wall() > crowd.timeout) {
            std::fprintf(stderr, "vexolune-crowd: match %d did not end within %.0f s; its line says where it stood\n",
                         match, crowd.timeout);
            break;
        }
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(step);
        std::this_thread::sleep_until(next);
    }

    nlohmann::json line;
    lost = lostAny;
    line["match"] = match;
    line["ended"] = ended;
    line["seconds"] = wall();
    line["cpuSeconds"] = CpuSeconds() - cpu0;
    line["secondsToSeated"] = seatedAfter;
    // The server and room each client was seated in; moved: seated on another server than its first.
    line["rooms"] = rooms;
    int moved = 0;
    for (int i = 0; i < crowd.players; ++i) {
        const std::string& first = crowd.urls[static_cast<std::size_t>(i) % crowd.urls.size()];
        const std::string& room = rooms[static_cast<size_t>(i)];
        if (!room.empty() && room.compare(0, first.size() + 1, first + " ") != 0) ++moved;
    }
    line["moved"] = moved;
    nlohmann::json bytes = nlohmann::json::array();
    for (auto& c : clients)
        bytes.push_back({{"sent", c->bytesSent()},
                         {"received", c->bytesReceived()},
                         {"messagesSent", c->messagesSent()},
                         {"messagesReceived", c->messagesReceived()}});
    line["traffic"] = bytes;
    if (tamper) line["tamper"] = tamper->Json();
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
        } else if (a == "--private" && v) {
            const std::string what = v;
            if (what != "create" && what != "join") return Usage("--private takes create or join");
            crowd.privateRoom =
                what == "create" ? OnlineClient::Options::Private::Create : OnlineClient::Options::Private::Join;
        } else if (a == "--code" && v) {
            crowd.code = v;
        } else if (a == "--seats" && v) {
            crowd.seats = std::atoi(v);
        } else if (a == "--latency" && v) {
            crowd.latencyMs = std::strtod(v, nullptr);
        } else if (a == "--jitter" && v) {
            crowd.jitterMs = std::strtod(v, nullptr);
        } else if (a == "--timeout" && v) {
            crowd.timeout = std::strtod(v, nullptr);
        } else if (a == "--tamper") {
            crowd.tamper = true;
            continue;
        } else if (a == "-h" || a == "--help") {
            return Usage("plays online matches with N headless clients");
        } else {
            return Usage(("unknown or incomplete option " + a).c_str());
        }
        ++i;
    }
    for (std::size_t from = 0; from <= crowd.url.size();) {
        const std::size_t comma = std::min(crowd.url.find(',', from), crowd.url.size());
        crowd.urls.push_back(crowd.url.substr(from, comma - from));
        from = comma + 1;
    }
    for (const std::string& url : crowd.urls) {
        if (url.rfind("ws://", 0) != 0) return Usage("--server needs ws:// addresses (several: separated by commas)");
    }
    if (crowd.players < 1 || crowd.players > 4) return Usage("--players must be 1 to 4");
    if (!(crowd.speed > 0) || crowd.speed > 1000) return Usage("--speed must be above 0 and at most 1000");
    if (crowd.matches < 1) return Usage("--matches must be at least 1");
    if (!(crowd.latencyMs >= 0) || crowd.latencyMs > 10000 || !(crowd.jitterMs >= 0) ||
        crowd.jitterMs > crowd.latencyMs)
        return Usage("--latency takes 0 to 10000 ms and --jitter 0 to the latency");
    if (crowd.privateRoom != OnlineClient::Options::Private::No) {
        if (crowd.seats < 2 || crowd.seats > 4) return Usage("--private needs --seats 2, 3 or 4");
        if (crowd.privateRoom == OnlineClient::Options::Private::Join && crowd.code.empty())
            return Usage("--private join needs --code C (the code the creator printed)");
        if (crowd.privateRoom == OnlineClient::Options::Private::Create && !crowd.code.empty())
            return Usage("--private create makes its own code: --code is for join");
        // One client per process: its friends are other processes (or browsers) with the code.
        crowd.players = 1;
        crowd.matches = 1;
        if (crowd.tamper) return Usage("--tamper is for the random mode's crowd of --players");
    } else if (crowd.seats != 0 || !crowd.code.empty()) {
        return Usage("--seats and --code are for --private");
    }
    bool all = true;
    bool lost = false;
    for (int m = 0; m < crowd.matches && !lost; ++m) all = PlayMatch(crowd, m, lost) && all;
    return all ? 0 : 1;
}
