// The load tool's figures: memory per connection on a server that was used before, and a server that
// dies inside the window reported as such rather than as a CPU figure.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/ServerProcess.h"

namespace {

using namespace std::chrono_literals;

// One short run of the tool; its JSON line (or the whole output when there is none).
std::string RunTool(const vex::server::test::ServerProcess& server) {
    const std::string command = std::string(VEX_LOADTEST_BINARY) +
                                " --server ws://127.0.0.1:" + std::to_string(server.Port()) + "/ws --server-pid " +
                                std::to_string(server.Pid()) +
                                " --rooms 20 --seconds 2 --warmup 0.5 --no-redis --json 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
        ::pclose(p);
    }
    return out;
}

double Field(const std::string& json, const std::string& name) {
    const std::size_t at = json.find("\"" + name + "\":");
    return at == std::string::npos ? -1e9 : std::atof(json.c_str() + at + name.size() + 3);
}

TEST(LoadTool, MeasuresMemoryPerConnectionOnAServerUsedBefore) {
    vex::server::test::ServerProcess server({});
    ASSERT_TRUE(server.Running());
    const std::string first = RunTool(server);
    const std::string second = RunTool(server);  // the heap freed by the first run is reused
    server.Kill();
    std::printf("first run: %ssecond run: %s", first.c_str(), second.c_str());
    EXPECT_GT(Field(first, "bytesPerConnection"), 100);
    EXPECT_GT(Field(second, "bytesPerConnection"), 100);
    EXPECT_LT(Field(second, "bytesPerConnection"), 1 << 20);
}

TEST(LoadTool, ReportsAServerThatDiesInTheWindow) {
    vex::server::test::ServerProcess server({});
    ASSERT_TRUE(server.Running());
    // The window opens about a second in (setup, start, warm-up) and lasts two.
    std::thread killer([&] {
        std::this_thread::sleep_for(2000ms);
        ::kill(server.Pid(), SIGKILL);
    });
    const std::string out = RunTool(server);
    killer.join();
    server.Kill();
    std::printf("run: %s", out.c_str());
    EXPECT_NE(out.find("\"serverDied\":true"), std::string::npos);
    EXPECT_GE(Field(out, "deliveredPerCpuSecond"), 0);
}

}  // namespace
