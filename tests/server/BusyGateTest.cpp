// The server is busy from the threshold rate and quiet again only below half of it; a tick
// with no time gone or a clock that went back decides nothing.
#include <gtest/gtest.h>

#include <vector>

#include "server/BusyGate.h"

namespace vex::server::test {
namespace {

TEST(BusyGate, SwitchesOnAtTheThresholdAndOffBelowHalfOfIt) {
    struct Step {
        double at;     // the tick's time
        int messages;  // received since the tick before
        bool on;       // after the tick
    };
    struct Case {
        const char* what;
        double threshold;
        std::vector<Step> steps;
    } cases[] = {
        {"quiet stays off", 1000, {{0, 0, false}, {0.1, 20, false}, {0.2, 99, false}}},
        {"at the threshold it is on, and stays on down to half",
         1000,
         {{0, 0, false}, {0.1, 100, true}, {0.2, 60, true}, {0.3, 50, true}, {0.4, 49, false}, {0.5, 99, false}}},
        {"the first tick only starts the measure", 1000, {{5, 5000, false}, {5.1, 100, true}}},
        {"a rate over a longer tick", 1000, {{0, 0, false}, {0.5, 499, false}, {1.0, 500, true}}},
        {"no time gone: nothing decided", 1000, {{0, 0, false}, {0.1, 100, true}, {0.1, 0, true}, {0.2, 100, true}}},
        {"a clock that went back restarts the measure",
         1000,
         {{10, 0, false}, {10.1, 100, true}, {3, 0, true}, {3.1, 1, false}}},
        {"threshold 0: always on", 0, {{0, 0, true}, {0.1, 0, true}, {0.2, 5, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BusyGate gate(c.threshold);
        for (const Step& step : c.steps) {
            for (int i = 0; i < step.messages; ++i) gate.CountMessage();
            gate.Update(step.at);
            EXPECT_EQ(gate.On(), step.on) << "at " << step.at;
        }
    }
}

}  // namespace
}  // namespace vex::server::test
