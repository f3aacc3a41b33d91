#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vex::server {

// The three calls of a match that the load tool sends.
enum class LoadMessage : std::uint8_t { Play, CheckRequest, CheckAnswer };

// What every worker of one run shares: where to connect, how many rooms, and the run's time marks
// (microseconds on the tool's steady clock; set by the main thread once every room is ready).
struct LoadPlan {
    enum class Target { RoomServer, Redis };
    Target target = Target::RoomServer;
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    std::string path = "/ws";
    // Ports of further servers on the same host: room r goes to server r % (1 + extra), the first
    // being `port` (a cluster ramp).
    std::vector<std::uint16_t> extraPorts;
    int rooms = 0;
    int workers = 1;
    int sourceAddresses = 16;
    int maxSetupsPerWorker = 64;  // rooms being set up at once on one worker
    std::int64_t playIntervalUs = 3'000'000;
    std::int64_t checkIntervalUs = 2'000'000;
    // Redis baseline: rooms of one worker that publish through one connection (1: each room its
    // own). Raised only when the descriptors cannot hold a publisher per room; Redis still writes
    // each message to every subscriber, one connection per player.
    int roomsPerPublisher = 1;

    std::atomic<std::int64_t> trafficStartUs{std::numeric_limits<std::int64_t>::max()};
    std::atomic<std::int64_t> windowStartUs{std::numeric_limits<std::int64_t>::max()};
    std::atomic<std::int64_t> windowEndUs{std::numeric_limits<std::int64_t>::max()};
    std::atomic<bool> stopSending{false};

    // The machine's monotonic clock, shared by the tool's processes.
    static std::int64_t NowUs() {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace vex::server
