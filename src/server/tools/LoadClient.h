#pragma once

#include <cstdint>

#include "LoadPlan.h"

namespace vex::server {

class LoadWorker;

// One simulated player of the load tool, talking to the room server or to Redis.
class LoadClient {
public:
    LoadClient(LoadWorker& worker, int room, int seat) : worker_(worker), room_(room), seat_(seat) {}
    virtual ~LoadClient() = default;

    // Connects; the worker hears OnReady when the client may join its room.
    virtual void Start() = 0;
    // The first seat opens the room, the others join it; the worker hears OnJoined.
    virtual void Join(bool opener) = 0;
    // Sends one call to everyone in the room (the sender included); `stamp` is the send time.
    virtual void Send(LoadMessage kind, std::int32_t stamp) = 0;
    virtual void Close() = 0;

    int Room() const { return room_; }
    int Seat() const { return seat_; }

protected:
    LoadWorker& worker_;
    int room_;
    int seat_;
};

}  // namespace vex::server
