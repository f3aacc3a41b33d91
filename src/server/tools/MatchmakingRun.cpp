/*
 * Seats many players through the network client on several threads and gathers seating times and
 * room sizes. Each worker draws player numbers from a shared counter, keeps a limited number
 * searching and polls its clients with Service. When its searches are over it waits for the other
 * workers, still polling, and only then records its players under the mutex. The totals are
 * computed after the threads have joined, and the seated players are disconnected last.
 */
#include "MatchmakingRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "platform/native/WebSocketTransport.h"
#include "platform/network/NetworkClient.h"

namespace vex::server {

namespace {

constexpr int kRoomSize = 4;
constexpr double kPlayerTimeoutSeconds = 20;

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// One arriving player: connects, join-randoms, creates a room when nothing fits, and stays seated.
struct Player : net::NetworkListener {
    Player(const std::string& url, const net::NetProperties& key)
        : transport(url), client(transport), firstUrl(url), key(key) {
        client.AddListener(this);
        client.SetLog([](std::string_view) {});
    }
    void Start(double now) {
        startedAt = now;
        client.Connect("loadtest");
    }
    void OnConnectedToMaster() override {
        // The seating time starts here and leaves out the connecting, while the timeout in Run
        // counts from startedAt and includes it.
        searchStarted = Seconds();
        client.JoinRandomRoom(key, kRoomSize);
    }
    void OnJoinRandomFailed(std::string_view, std::string_view) override {
        net::RoomOptions options;
        options.maxPlayers = kRoomSize;
        options.customProperties = key;
        // The room carries the same properties the searches pass; key must hold at least one entry
        // for begin() to be valid.
        options.lobbyProperties = {key.begin()->first};
        client.CreateRoom(options);
    }
    void OnJoinedRoom() override { seatedAfter = Seconds() - searchStarted; }
    void OnDisconnected(net::DisconnectCause cause) override {
        // Keeps the first cause only, and ignores a disconnect that comes after the player was
        // seated.
        if (seatedAfter < 0 && error.empty()) error = std::string("disconnected: ") + net::CauseName(cause);
    }

    // Declared before client, which is built on it, so it is constructed first and destroyed last.
    net::WebSocketTransport transport;
    net::NetworkClient client;
    std::string firstUrl;
    net::NetProperties key;
    double startedAt = 0;
    double searchStarted = 0;
    // Negative means not seated yet; Run tests the sign.
    double seatedAfter = -1;
    std::string error;
};

}  // namespace

MatchmakingRun::MatchmakingRun(std::vector<std::string> urls, int players, int workers, int searchesPerWorker)
    : urls_(std::move(urls)), players_(players), workers_(workers), searchesPerWorker_(searchesPerWorker) {}

// Needs at least one url, and a positive searchesPerWorker_, since with zero the workers would end
// without starting anyone.
MatchmakingRun::Figures MatchmakingRun::Run() {
    Figures f;
    f.servers = static_cast<int>(urls_.size());
    f.players = players_;
    // A key of this run alone, so rooms left by another run (or the other phase) never match.
    std::random_device seed;
    const net::NetProperties key = {{"load", std::string("mm") + std::to_string(seed())}};

    std::atomic<int> next{0};
    std::mutex mutex;
    LatencyHistogram latency;
    std::map<std::pair<std::string, std::string>, std::size_t> roomSizes;  // (server, room) -> players
    std::vector<std::unique_ptr<Player>> seatedPlayers;                    // kept connected to the end
    std::atomic<int> active{workers_};
    const double start = Seconds();

    auto work = [&] {
        std::vector<std::unique_ptr<Player>> searching, seated;
        while (true) {
            while (static_cast<int>(searching.size()) < searchesPerWorker_) {
                // The counter may run past players_, as each worker draws one number too many to
                // learn that none are left. With three urls, players 0 to 5 go to servers 0, 1, 2,
                // 0, 1, 2.
                const int n = next.fetch_add(1);
                if (n >= players_) break;
                searching.push_back(std::make_unique<Player>(urls_[static_cast<std::size_t>(n) % urls_.size()], key));
                searching.back()->Start(Seconds());
            }
            if (searching.empty()) break;
            const double now = Seconds();
            for (auto& p : searching) p->client.Service(now);
            for (auto& p : seated) p->client.Service(now);
            for (auto it = searching.begin(); it != searching.end();) {
                Player& p = **it;
                const bool timedOut = now - p.startedAt > kPlayerTimeoutSeconds;
                // Tested before the timeout, so a player seated in the same pass as its deadline
                // counts as seated.
                if (p.seatedAfter >= 0) {
                    seated.push_back(std::move(*it));
                } else if (!p.error.empty() || timedOut) {
                    std::lock_guard<std::mutex> lock(mutex);
                    ++f.failed;
                    if (f.firstErrors.size() < 5) f.firstErrors.push_back(timedOut ? "no seat in time" : p.error);
                } else {
                    ++it;
                    continue;
                }
                // Destroys a failed player; for a seated one only the emptied pointer goes.
                it = searching.erase(it);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Everyone of this worker is seated or gone: wait for the others, then count the rooms as
        // they stand once every seat is taken.
        active.fetch_sub(1);
        // A barrier: active reaches zero once each worker has finished searching. Polling goes on
        // so that the seated clients keep handling their traffic.
        while (active.load() > 0) {
            for (auto& p : seated) p->client.Service(Seconds());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double settle = Seconds() + 0.3;  // the last joins reach every member
        while (Seconds() < settle) {
            for (auto& p : seated) p->client.Service(Seconds());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& p : seated) {
            latency.Record(static_cast<std::uint64_t>(p->seatedAfter * 1e6));
            if (p->transport.Url() != p->firstUrl) ++f.moved;
            // The server is part of the key because two servers could use the same room name.
            std::size_t& size = roomSizes[{p->transport.Url(), p->client.CurrentRoom().name}];
            // Each member reports the player list it sees, and the largest view counts: views of
            // 3, 4 and 4 give 4.
            size = std::max(size, p->client.PlayerList().size());
            // Kept alive past the thread's end, so that a worker counting later does not see the
            // rooms shrink.
            seatedPlayers.push_back(std::move(p));
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < workers_; ++i) threads.emplace_back(work);
    for (auto& t : threads) t.join();
    // Covers the whole run, including the waiting and the settling time.
    f.seconds = Seconds() - start;
    f.seated = static_cast<int>(latency.Count());
    f.joinsPerSecond = f.seconds > 0 ? f.seated / f.seconds : 0;
    f.p50Ms = latency.QuantileMs(0.5);
    f.p99Ms = latency.QuantileMs(0.99);
    f.rooms = static_cast<int>(roomSizes.size());
    for (const auto& [room, size] : roomSizes) {
        if (size >= static_cast<std::size_t>(kRoomSize)) ++f.filledRooms;
    }
    for (auto& p : seatedPlayers) p->client.Disconnect();
    return f;
}

}  // namespace vex::server
