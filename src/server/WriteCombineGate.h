#pragma once

#include <cstdint>

namespace vex::server {

// Whether a write waits for the combining delay, decided by load. Busy, many messages for one
// connection come close together and the delay sends them in one segment; quiet, few do, and the
// wait costs a timer, a wake-up and its delay on every answer. So the delay applies only while
// messages arrive at onAbovePerSecond or more (0: always), measured over each tick; it stops below
// half that rate, so a load near the threshold does not switch it every tick.
class WriteCombineGate {
public:
    explicit WriteCombineGate(double onAbovePerSecond) : onAbove_(onAbovePerSecond), on_(onAbovePerSecond <= 0) {}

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
