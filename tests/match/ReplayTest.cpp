#include <gtest/gtest.h>

#include <map>

#include "hosts/headless/MatchRunner.h"
#include "platform/InputRecording.h"

using namespace vex;

namespace {

// A recorded match of the impatient player on jittered frames, cut short if it sticks.
struct Recorded {
    MatchRunner::Report report;
    InputRecording rec;
    std::vector<uint64_t> digests;
};

Recorded Record(int seats, uint64_t seed) {
    Recorded out;
    MatchRunner::Options options;
    options.frameJitter = true;
    options.taps = MatchDriver::Taps::Eager;
    options.stuckAfterGameSeconds = 600;
    options.record = &out.rec;
    options.digests = &out.digests;
    out.report = MatchRunner::Run(seats, seed, options);
    return out;
}

size_t FirstDifference(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

// The seed, the length of every frame and every tap with its frame reproduce a match: played
// back from its text on a fresh host, the table's digest agrees after every frame, and the
// checks break (or hold) alike.
TEST(Replay, ARecordedMatchPlaysBackToTheSameTableFrameByFrame) {
    const struct {
        int seats;
        uint64_t seed;
    } cases[] = {{2, 11}, {3, 12}, {4, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE("seats " + std::to_string(c.seats) + ", seed " + std::to_string(c.seed));
        const Recorded run = Record(c.seats, c.seed);
        ASSERT_EQ(run.rec.frameSeconds.size(), run.report.frames);
        ASSERT_EQ(run.digests.size(), run.report.frames);
        // The impatient player taps often and now and then several times in one frame.
        std::map<uint32_t, int> perFrame;
        for (const InputRecording::Input& in : run.rec.inputs) ++perFrame[in.frame];
        int mostInOneFrame = 0;
        for (const auto& [frame, n] : perFrame) mostInOneFrame = std::max(mostInOneFrame, n);
        EXPECT_GT(run.rec.inputs.size(), 100u);
        EXPECT_GE(mostInOneFrame, 4) << "no frame with two taps";

        InputRecording parsed;
        std::string error;
        ASSERT_TRUE(InputRecording::Parse(run.rec.Serialize(), parsed, error)) << error;
        const MatchRunner::Replay replay = MatchRunner::PlayBack(parsed);
        ASSERT_TRUE(replay.error.empty()) << replay.error;
        EXPECT_EQ(replay.frames, run.report.frames);
        const size_t at = FirstDifference(run.digests, replay.digests);
        EXPECT_EQ(at, run.digests.size()) << "the tables part after frame " << at + 1;
        EXPECT_EQ(replay.digests.size(), run.digests.size());
        EXPECT_EQ(replay.ended, run.report.ended);
        EXPECT_EQ(replay.broken, run.report.broken);
    }
}

// The digests do tell tables apart: without its taps the same recording plays another match.
TEST(Replay, WithoutItsTapsARecordingPlaysAnotherTable) {
    Recorded run = Record(4, 21);
    ASSERT_FALSE(run.rec.inputs.empty());
    const uint32_t firstTap = run.rec.inputs.front().frame;
    run.rec.inputs.clear();
    const MatchRunner::Replay replay = MatchRunner::PlayBack(run.rec);
    ASSERT_EQ(replay.digests.size(), run.digests.size());
    const size_t at = FirstDifference(run.digests, replay.digests);
    EXPECT_LT(at, run.digests.size());
    EXPECT_GE(at, firstTap);
}

// A set-up this host does not know is refused before anything is played.
TEST(Replay, ASetupOfAnotherHostIsRefused) {
    InputRecording rec;
    rec.seed = 1;
    rec.width = 1080;
    rec.height = 1920;
    rec.frameSeconds = {1.0 / 60};
    for (const char* setup : {"", "scene=GameplayOnline seats=4", "scene=GameplayOffline seats=5",
                              "scene=GameplayOffline seats=4 league=1"}) {
        rec.setup = setup;
        const MatchRunner::Replay replay = MatchRunner::PlayBack(rec);
        EXPECT_FALSE(replay.error.empty()) << setup;
        EXPECT_EQ(replay.frames, 0u) << setup;
    }
}
