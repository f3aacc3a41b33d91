// The online soak: many whole matches in one process with jittered frames and delayed messages,
// every table check and the turn-by-turn comparison held. Time-boxed: about 20 s natively; the
// sanitizer build (some 40 times slower) runs a tenth of the matches.
#include <gtest/gtest.h>

#include "hosts/headless/OnlineMatchRunner.h"

namespace vex {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kMatches = 10;
#else
constexpr int kMatches = 100;
#endif

TEST(OnlineSoak, HundredMatchesPerSeatCountStayEqual) {
    for (int seats = 2; seats <= 4; ++seats) {
        int bad = 0;
        for (int i = 0; i < kMatches; ++i) {
            OnlineMatchRunner::Options o;
            o.seats = seats;
            o.seed = 1000 + static_cast<std::uint64_t>(i);
            o.frameJitter = true;
            o.maxDelayFrames = 6;
            const OnlineMatchRunner::Report r = OnlineMatchRunner::Run(o);
            if (r.ended && r.tablesEqual && r.broken.empty()) continue;
            if (++bad <= 3) {
                ADD_FAILURE() << seats << " seats, seed " << o.seed << ": ended " << r.ended << ", equal "
                              << r.tablesEqual << "\n"
                              << r.BrokenText(400);
            }
        }
        EXPECT_EQ(bad, 0) << seats << " seats";
    }
}

}  // namespace
}  // namespace vex
