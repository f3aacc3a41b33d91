#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LatencyHistogram.h"
#include "LoadClient.h"
#include "LoadPlan.h"

namespace vex::server {

// One thread of the load tool with its own event loop, driving whole rooms (all four players of a
// room live on the same worker). It sets rooms up a few at a time, then sends on a fixed schedule:
// each room plays every 3 s and asks for a turn check every 2 s; every player answers each check.
class LoadWorker {
public:
    struct Result {
        std::uint64_t delivered = 0;  // messages received inside the measuring window
        std::uint64_t expected = 0;   // deliveries owed for messages sent inside the window
        std::uint64_t received = 0;   // of those, deliveries that arrived
        std::uint64_t errors = 0;
        LatencyHistogram latency;
        std::vector<std::string> firstErrors;
    };

    LoadWorker(LoadPlan& plan, int index);
    ~LoadWorker();

    void AddRoom(int room);
    void Launch();
    // Closes every connection and stops the thread.
    void Shutdown();
    int ReadyRooms() const { return readyRooms_.load(); }
    int FailedRooms() const { return failedRooms_.load(); }
    // Valid after Shutdown.
    const Result& Outcome() const { return result_; }

    // ---- used by the clients (worker thread) ----
    boost::asio::io_context& Context() { return io_; }
    const LoadPlan& Plan() const { return plan_; }
    // The server of a room (rooms are spread over the plan's servers).
    const boost::asio::ip::tcp::endpoint& Target(int room) const {
        return targets_[static_cast<std::size_t>(room) % targets_.size()];
    }
    boost::asio::ip::address_v4 NextSource();
    LoadClient& Player(int room, int seat) {
        return *rooms_[static_cast<std::size_t>(localIndex_[static_cast<std::size_t>(room)])]
                    .players[static_cast<std::size_t>(seat)];
    }
    // The seat-0 client whose publishing connection the room uses (its own room's, or that of the
    // first room of its group of Plan().roomsPerPublisher rooms on this worker).
    LoadClient& Publisher(int room) {
        const std::size_t i = static_cast<std::size_t>(localIndex_[static_cast<std::size_t>(room)]);
        const std::size_t k = static_cast<std::size_t>(plan_.roomsPerPublisher > 1 ? plan_.roomsPerPublisher : 1);
        return *rooms_[i - i % k].players[0];
    }
    void OnReady(LoadClient& client);
    void OnJoined(LoadClient& client);
    void OnDelivery(LoadClient& client, LoadMessage kind, std::int32_t stamp);
    void OnError(LoadClient& client, const std::string& what);

private:
    struct RoomState {
        int room = 0;
        std::array<std::unique_ptr<LoadClient>, 4> players;
        unsigned readyMask = 0;
        int joined = 0;
        bool openerJoined = false;
        bool live = false;
        bool failed = false;
        unsigned plays = 0;
        unsigned checks = 0;
    };

    void StartSetups();
    void ScheduleTick();
    void Tick();
    void Send(LoadClient& client, LoadMessage kind);
    RoomState& StateOf(LoadClient& client) { return rooms_[static_cast<std::size_t>(localIndex_[client.Room()])]; }

    LoadPlan& plan_;
    int index_;
    boost::asio::io_context io_{1};
    boost::asio::steady_timer timer_;
    std::vector<boost::asio::ip::tcp::endpoint> targets_;
    std::thread thread_;
    std::vector<RoomState> rooms_;
    std::vector<int> localIndex_;              // global room -> index in rooms_ (or -1)
    std::vector<std::vector<int>> playSlots_;  // per millisecond of the play period: rooms due
    std::vector<std::vector<int>> checkSlots_;
    std::deque<int> waiting_;  // rooms not yet set up
    int settingUp_ = 0;
    std::int64_t lastMs_ = -1;
    unsigned sourceCounter_ = 0;
    std::atomic<int> readyRooms_{0};
    std::atomic<int> failedRooms_{0};
    Result result_;
};

}  // namespace vex::server
