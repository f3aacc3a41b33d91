#pragma once

#include <cstdint>

namespace vex::server {

// Whether the server counts as busy, from the rate of messages it receives. Busy, messages for one
// connection come close together: writes wait a little to leave in one segment. Quiet, that saves few
// segments and costs a timer and its delay on every answer, so it stops. Busy from onAbovePerSecond (0: always),
// measured over each tick; quiet again only below half of it, so a load near the threshold does not
// switch every tick.
class BusyGate {
public:
    explicit BusyGate(double onAbovePerSecond) : onAbove_(onAbovePerSecond), on_(onAbovePerSecond <= 0) {}

    void CountMessage() { ++messages_; }
    // At each tick, with the clock of the server.
    void Update(double now);
    bool On() const { return on_; }
    double Rate() const { return rate_; }  // messages a second over the last tick

private:
    double onAbove_;
    bool on_;
    bool started_ = false;
    double since_ = 0;
    std::uint64_t messages_ = 0;
    double rate_ = 0;
};

}  // namespace vex::server
