// Replays the fuzz seeds and every saved fuzz failure through the fuzz driver: a fixed fault stays fixed.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/RoomFuzzDriver.h"

namespace {

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> out;
    // A directory that cannot be opened gives an empty list, not an error, so the caller must
    // check wherever that matters.
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            // Drops "." and ".." along with hidden files.
            if (e->d_name[0] != '.') out.push_back(dir + "/" + e->d_name);
        }
        closedir(d);
    }
    return out;
}

TEST(FuzzReplay, SeedsAndSavedFailuresRunClean) {
    std::vector<std::string> files = FilesIn(VEX_FUZZ_DIR "/corpus");
    // Without this check a wrong corpus path would pass with nothing replayed; the regressions
    // directory, in contrast, may be absent or empty.
    ASSERT_FALSE(files.empty());
    for (const auto& f : FilesIn(VEX_FUZZ_DIR "/regressions")) files.push_back(f);
    for (const auto& path : files) {
        SCOPED_TRACE(path);
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string data = ss.str();
        vex::fuzz::RunRoomFuzzInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    }
}

}  // namespace
