// Writes the seed inputs into a directory: make_seeds tests/fuzz/corpus
#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/RoomFuzzDriver.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    int n = 0;
    for (const auto& seed : vex::fuzz::RoomFuzzSeeds()) {
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(n++);
        std::ofstream(path, std::ios::binary) << seed;
    }
    std::printf("%d seeds written to %s\n", n, argv[1]);
    return 0;
}
