// Writes the seed inputs into directories: make_seeds tests/fuzz/corpus [FRAME_DIR HTTP_DIR]
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FrontFuzzDrivers.h"
#include "fuzz/RoomFuzzDriver.h"

namespace {
// Names run seed-0, seed-1 and so on from zero in each directory, so a later run writes over the
// same names.
int WriteAll(const std::vector<std::string>& seeds, const std::string& dir) {
    int n = 0;
    for (const auto& seed : seeds) {
        const std::string path = dir + "/seed-" + std::to_string(n++);
        // Binary mode keeps a newline byte inside a seed from being translated.
        std::ofstream(path, std::ios::binary) << seed;
    }
    std::printf("%d seeds written to %s\n", n, dir.c_str());
    return n;
}
}  // namespace

int main(int argc, char** argv) {
    // argc counts the program name: 2 means one directory, 4 means three; FRAME_DIR without
    // HTTP_DIR is refused.
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: make_seeds DIR [FRAME_DIR HTTP_DIR]\n");
        return 2;
    }
    WriteAll(vex::fuzz::RoomFuzzSeeds(), argv[1]);
    if (argc == 4) {
        WriteAll(vex::fuzz::FrameFuzzSeeds(), argv[2]);
        WriteAll(vex::fuzz::HttpFuzzSeeds(), argv[3]);
    }
    return 0;
}
