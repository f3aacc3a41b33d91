// Replays the front's fuzz seeds and every saved failure through its fuzz drivers: a fixed fault
// stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FrontFuzzDrivers.h"

namespace {

namespace fs = std::filesystem;

// Feeds known inputs to the fuzz drivers as ordinary tests: built-in seeds first, then the bytes
// of each file in the given corpus and regression directories. The drivers' return is not
// examined, so a fault shows as a crash, a sanitizer stop or a failure raised inside the driver.
void Replay(const std::vector<std::string>& seeds, const std::vector<std::string>& dirs,
            const std::function<void(const std::uint8_t*, std::size_t)>& run) {
    std::vector<std::string> inputs = seeds;
    for (const auto& dir : dirs) {
        std::error_code ec;
        // With the error code passed, a directory that cannot be opened yields no entries instead
        // of throwing, and the seeds still run.
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            inputs.push_back(ss.str());
        }
    }
    for (const auto& input : inputs) run(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

TEST(FrontFuzzReplay, FrameSeedsAndSavedFailuresRunClean) {
    Replay(vex::fuzz::FrameFuzzSeeds(), {VEX_FUZZ_DIR "/corpus-frame", VEX_FUZZ_DIR "/regressions-frame"},
           vex::fuzz::RunFrameFuzzInput);
}

TEST(FrontFuzzReplay, PageConnectionSeedsAndSavedFailuresRunClean) {
    Replay(vex::fuzz::HttpFuzzSeeds(), {VEX_FUZZ_DIR "/corpus-http", VEX_FUZZ_DIR "/regressions-http"},
           vex::fuzz::RunHttpFuzzInput);
}

}  // namespace
