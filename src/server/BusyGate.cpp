#include "server/BusyGate.h"

namespace vex::server {

void BusyGate::Update(double now) {
    if (!started_ || now < since_) {
        // The first tick (or a clock that went back) only starts the measure.
        started_ = true;
        since_ = now;
        messages_ = 0;
        return;
    }
    const double span = now - since_;
    if (span <= 0) return;
    rate_ = static_cast<double>(messages_) / span;
    since_ = now;
    messages_ = 0;
    if (onAbove_ <= 0) return;
    if (rate_ >= onAbove_) {
        on_ = true;
    } else if (rate_ < onAbove_ / 2) {
        on_ = false;
    }
}

}  // namespace vex::server
