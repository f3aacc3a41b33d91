/*
 * Seats simulated players in rooms of four and measures how long each search took and how well the
 * rooms filled. Run either hands over to RunBursts, which handles everyone on the calling thread,
 * or starts workers that draw player numbers from a shared counter and merge their results under a
 * mutex. In both modes the loops call Service on the clients and poll the fields that the Player
 * callbacks set. Seated players stay connected and serviced until the rooms are counted, because
 * the counts come from their own member lists.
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

// One arriving player: connects, join-or-creates, and stays seated. A server that answers "no room"
// to a join-or-create (one that makes no rooms for it) gets a create, as the game sends then.
struct Player : net::NetworkListener {
    Player(const std::string& url, const net::NetProperties& key, bool holdSearch = false)
        : transport(url), client(transport), firstUrl(url), key(key), holdSearch(holdSearch) {
        // The client keeps a pointer to this object, so a Player must not change its address; the
        // lists therefore hold players through unique_ptr and move the pointer alone.
        client.AddListener(this);
        client.SetLog([](std::string_view) {});
    }
    void Start(double now) {
        startedAt = now;
        client.Connect("loadtest");
    }
    net::RoomOptions Room() const {
        net::RoomOptions options;
        options.maxPlayers = kRoomSize;
        options.customProperties = key;
        // Takes the first property's name, so the key must hold at least one entry.
        options.lobbyProperties = {key.begin()->first};
        return options;
    }
    void Search() {
        // The clock starts with the request, so connecting is not part of seatedAfter; the time
        // limit in Run counts from startedAt instead and does include it.
        searchStarted = Seconds();
        client.JoinOrCreateRoom(key, kRoomSize, Room());
    }
    void OnConnectedToMaster() override {
        connected = true;
        // With holdSearch the player stops here, and RunBursts calls Search for the whole group.
        if (!holdSearch) Search();
    }
    void OnJoinRandomFailed(std::string_view code, std::string_view message) override {
        if (code == net::err::kNoMatch) {
            client.CreateRoom(Room());
        } else if (error.empty()) {
            // The first error is kept, since it is the one that explains why the player got no
            // seat.
            error = "join refused (" + std::string(code) + "): " + std::string(message);
        }
    }
    void OnCreateRoomFailed(std::string_view code, std::string_view message) override {
        if (error.empty()) error = "create refused (" + std::string(code) + "): " + std::string(message);
    }
    void OnJoinedRoom() override { seatedAfter = Seconds() - searchStarted; }
    void OnDisconnected(net::DisconnectCause cause) override {
        // A disconnect after seating is no failure: the search has already been measured.
        if (seatedAfter < 0 && error.empty()) error = std::string("disconnected: ") + net::CauseName(cause);
    }

    // Declared before the client, which is built on it: members are constructed in this order and
    // destroyed in reverse, so the transport outlives the client.
    net::WebSocketTransport transport;
    net::NetworkClient client;
    std::string firstUrl;
    net::NetProperties key;
    bool holdSearch = false;
    bool connected = false;
    double startedAt = 0;
    double searchStarted = 0;
    // Negative means not seated; the polling loops and the final count test for that.
    double seatedAfter = -1;
    std::string error;
};

}  // namespace

MatchmakingRun::MatchmakingRun(std::vector<std::string> urls, int players, int workers, int searchesPerWorker,
                               int burst)
    : urls_(std::move(urls)),
      players_(players),
      workers_(workers),
      searchesPerWorker_(searchesPerWorker),
      burst_(burst) {}

namespace {
net::NetProperties RunKey() {
    // A key of this run alone, so rooms left by another run (or the other phase) never match.
    std::random_device seed;
    return {{"load", std::string("mm") + std::to_string(seed())}};
}

// Services every player until `done` holds or the time is up.
template <typename Done>
void ServiceUntil(std::vector<std::unique_ptr<Player>>& players, double seconds, Done done) {
    // Running out of time is not reported to the caller, which has to look at the players' fields
    // afterwards. `done` is tested before each round, so a condition that already holds costs no
    // wait.
    const double end = Seconds() + seconds;
    while (Seconds() < end && !done()) {
        const double now = Seconds();
        for (auto& p : players) p->client.Service(now);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
}  // namespace

// Each group connects first; once all are welcomed, their requests leave in one loop, as close to
// one instant as one thread can send them.
MatchmakingRun::Figures MatchmakingRun::RunBursts() {
    Figures f;
    f.servers = static_cast<int>(urls_.size());
    f.players = players_;
    const net::NetProperties key = RunKey();
    LatencyHistogram latency;
    std::vector<std::unique_ptr<Player>> all;
    const double start = Seconds();
    for (int first = 0; first < players_; first += burst_) {
        // The last group may be smaller: 10 players in bursts of 4 come as 4, 4 and 2.
        const int count = std::min(burst_, players_ - first);
        // Marks where this group begins in `all`. Earlier groups stay in the list, so ServiceUntil
        // keeps serving them while the waits below look at the new group alone.
        const std::size_t from = all.size();
        for (int i = 0; i < count; ++i) {
            const std::string& url = urls_[static_cast<std::size_t>(first + i) % urls_.size()];
            all.push_back(std::make_unique<Player>(url, key, true));
            all.back()->Start(Seconds());
        }
        auto group = [&](auto pred) {
            for (std::size_t i = from; i < all.size(); ++i) {
                if (!pred(*all[i])) return false;
            }
            return true;
        };
        // An error also ends a player's wait; otherwise one refused connection would hold the
        // group for the full 20 seconds.
        ServiceUntil(all, kPlayerTimeoutSeconds,
                     [&] { return group([](Player& p) { return p.connected || !p.error.empty(); }); });
        for (std::size_t i = from; i < all.size(); ++i) {
            if (all[i]->connected) all[i]->Search();
        }
        // A player that is still not connected was given no search, so the group does not wait for
        // its seat.
        ServiceUntil(all, kPlayerTimeoutSeconds, [&] {
            return group([](Player& p) { return p.seatedAfter >= 0 || !p.error.empty() || !p.connected; });
        });
    }
    ServiceUntil(all, 0.3, [] { return false; });  // the last joins reach every member
    // The time includes connecting and the 0.3 s settling wait, and so does the rate: 400 seated
    // in 2.3 s gives about 174 joins per second.
    f.seconds = Seconds() - start;
    std::map<std::pair<std::string, std::string>, std::size_t> roomSizes;
    for (auto& p : all) {
        if (p->seatedAfter < 0) {
            ++f.failed;
            if (f.firstErrors.size() < 5) f.firstErrors.push_back(p->error.empty() ? "no seat in time" : p->error);
            continue;
        }
        latency.Record(static_cast<std::uint64_t>(p->seatedAfter * 1e6));
        if (p->transport.Url() != p->firstUrl) ++f.moved;
        // The server address is part of the key, so rooms of the same name on two servers count as
        // two. The largest member list wins, since one member may know of fewer players than
        // another.
        std::size_t& size = roomSizes[{p->transport.Url(), p->client.CurrentRoom().name}];
        size = std::max(size, p->client.PlayerList().size());
    }
    f.seated = static_cast<int>(latency.Count());
    f.joinsPerSecond = f.seconds > 0 ? f.seated / f.seconds : 0;
    f.p50Ms = latency.QuantileMs(0.5);
    f.p99Ms = latency.QuantileMs(0.99);
    f.rooms = static_cast<int>(roomSizes.size());
    for (const auto& [room, size] : roomSizes) {
        if (size >= static_cast<std::size_t>(kRoomSize)) ++f.filledRooms;
    }
    // Disconnecting comes after the count, as players who leave would empty the rooms being
    // measured.
    for (auto& p : all) p->client.Disconnect();
    return f;
}

MatchmakingRun::Figures MatchmakingRun::Run() {
    if (burst_ > 0) return RunBursts();
    Figures f;
    f.servers = static_cast<int>(urls_.size());
    f.players = players_;
    const net::NetProperties key = RunKey();

    // fetch_add gives each number to one worker. The counter runs past players_ once the players
    // are used up, so every draw is compared with the limit.
    std::atomic<int> next{0};
    std::mutex mutex;
    LatencyHistogram latency;
    std::map<std::pair<std::string, std::string>, std::size_t> roomSizes;  // (server, room) -> players
    std::vector<std::unique_ptr<Player>> seatedPlayers;                    // kept connected to the end
    // Counts the workers that still have searches open; it acts as the barrier before the rooms
    // are counted.
    std::atomic<int> active{workers_};
    const double start = Seconds();

    auto work = [&] {
        std::vector<std::unique_ptr<Player>> searching, seated;
        while (true) {
            // Tops up to searchesPerWorker_ open searches; seated players take no place here. With
            // 2 servers, players 0, 1 and 2 connect to servers 0, 1 and 0.
            while (static_cast<int>(searching.size()) < searchesPerWorker_) {
                const int n = next.fetch_add(1);
                if (n >= players_) break;
                searching.push_back(std::make_unique<Player>(urls_[static_cast<std::size_t>(n) % urls_.size()], key));
                searching.back()->Start(Seconds());
            }
            // Tested after topping up, so an empty list means that no players are left to draw.
            if (searching.empty()) break;
            const double now = Seconds();
            for (auto& p : searching) p->client.Service(now);
            for (auto& p : seated) p->client.Service(now);
            for (auto it = searching.begin(); it != searching.end();) {
                Player& p = **it;
                const bool timedOut = now - p.startedAt > kPlayerTimeoutSeconds;
                // Checked before the time limit, so a player seated in a late round still counts
                // as seated.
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
                // Reached by seated and failed players alike. A seated one leaves an empty pointer
                // behind, while a failed one is destroyed here together with its connection.
                it = searching.erase(it);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Everyone of this worker is seated or gone: wait for the others, then count the rooms as
        // they stand once every seat is taken.
        active.fetch_sub(1);
        // Seated clients are still served during the wait, because players of other workers may be
        // joining their rooms.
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
            std::size_t& size = roomSizes[{p->transport.Url(), p->client.CurrentRoom().name}];
            size = std::max(size, p->client.PlayerList().size());
            // Moved out of the worker so that the connections outlive this thread and the rooms
            // stay occupied while other workers count.
            seatedPlayers.push_back(std::move(p));
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < workers_; ++i) threads.emplace_back(work);
    for (auto& t : threads) t.join();
    f.seconds = Seconds() - start;
    f.seated = static_cast<int>(latency.Count());
    f.joinsPerSecond = f.seconds > 0 ? f.seated / f.seconds : 0;
    f.p50Ms = latency.QuantileMs(0.5);
    f.p99Ms = latency.QuantileMs(0.99);
    f.rooms = static_cast<int>(roomSizes.size());
    for (const auto& [room, size] : roomSizes) {
        if (size >= static_cast<std::size_t>(kRoomSize)) ++f.filledRooms;
    }
    // All workers have been joined by now, so no other thread is servicing these clients.
    for (auto& p : seatedPlayers) p->client.Disconnect();
    return f;
}

}  // namespace vex::server
