/*
 * Checks from end to end that a routine launched by a component's Start resumes from a one-second
 * wait on the expected frame.
 */
#include <gtest/gtest.h>

#include "hosts/headless/HeadlessHost.h"
#include "platform/Platform.h"

using namespace vex;

namespace {
struct Waiter : ComponentOf<Waiter> {
    int stage = 0;
    Routine Go() {
        stage = 1;
        co_await WaitSeconds(1.0f);
        stage = 2;
    }
    void Start() override { StartRoutine(Go()); }
};
}  // namespace

TEST(PlatformSmoke, RoutineWaitsOneSecond) {
    HeadlessHost host;
    auto* w = host.engine().CreateObject("W")->AddComponent<Waiter>();
    host.RunFrames(1);
    EXPECT_EQ(w->stage, 1);
    // The wait begins in the first frame and needs 60 more: after 59 it is still open, and the
    // next one ends it.
    host.RunFrames(59);
    EXPECT_EQ(w->stage, 1);
    host.RunFrames(1);
    EXPECT_EQ(w->stage, 2);
}
