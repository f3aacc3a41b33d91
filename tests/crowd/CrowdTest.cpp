// vexolune-crowd against the real server program on a free loopback port: four game clients over
// WebSocket play a match to its end panel, every table equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "support/ServerProcess.h"

namespace {

TEST(Crowd, FourClientsPlayAMatchOverTheRealServerOnEqualTables) {
    vex::server::test::ServerProcess server({});
    ASSERT_TRUE(server.Running());
    // The clients' network timeouts are those of real time at any speed; the game's own waits
    // count game seconds, so a phone's latency is tried at a speed that keeps them apart.
    for (const char* network : {"", " --latency 150 --jitter 100"}) {
        SCOPED_TRACE(*network ? network : "loopback");
        const std::string command = std::string(VEX_CROWD_BINARY) +
                                    " --server ws://127.0.0.1:" + std::to_string(server.Port()) +
                                    "/ws --players 4 --seed 5 --speed 10 --timeout 150" + network;
        std::string out;
        FILE* p = ::popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buffer[1 << 16];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
        const int status = ::pclose(p);
        EXPECT_EQ(WEXITSTATUS(status), 0) << out;
        const nlohmann::json line = nlohmann::json::parse(out.substr(0, out.find('\n')), nullptr, false);
        ASSERT_FALSE(line.is_discarded()) << out;
        EXPECT_TRUE(line["ended"].get<bool>());
        EXPECT_TRUE(line["equal"].get<bool>());
        EXPECT_EQ(line["ranking"].size(), 4u);
        EXPECT_EQ(line["broken"].size(), 0u) << line["broken"].dump();
        std::vector<int> seats = line["seats"].get<std::vector<int>>();
        std::sort(seats.begin(), seats.end());
        EXPECT_EQ(seats, (std::vector<int>{0, 1, 2, 3}));
    }
}

}  // namespace
