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

namespace {

using namespace std::chrono_literals;

struct Server {
    pid_t pid = -1;
    int port = 0;
};

Server StartServer() {
    Server s;
    int out[2];
    if (::pipe(out) != 0) return s;
    s.pid = ::fork();
    if (s.pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(VEX_SERVER_BINARY, VEX_SERVER_BINARY, "--port", "0", "--web-root", "/nonexistent-web-root",
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(out[1]);
    std::string text;
    char c;
    while (text.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) text.push_back(c);
    ::close(out[0]);
    const std::size_t at = text.find("127.0.0.1:");
    if (at != std::string::npos) s.port = std::atoi(text.c_str() + at + 10);
    return s;
}

// One short run of the tool; its JSON line (or the whole output when there is none).
std::string RunTool(const Server& server) {
    const std::string command = std::string(VEX_LOADTEST_BINARY) +
                                " --server ws://127.0.0.1:" + std::to_string(server.port) + "/ws --server-pid " +
                                std::to_string(server.pid) +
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

void Stop(Server& s) {
    if (s.pid <= 0) return;
    ::kill(s.pid, SIGKILL);
    ::waitpid(s.pid, nullptr, 0);
    s.pid = -1;
}

TEST(LoadTool, MeasuresMemoryPerConnectionOnAServerUsedBefore) {
    Server server = StartServer();
    ASSERT_GT(server.port, 0);
    const std::string first = RunTool(server);
    const std::string second = RunTool(server);  // the heap freed by the first run is reused
    Stop(server);
    std::printf("first run: %ssecond run: %s", first.c_str(), second.c_str());
    EXPECT_GT(Field(first, "bytesPerConnection"), 100);
    EXPECT_GT(Field(second, "bytesPerConnection"), 100);
    EXPECT_LT(Field(second, "bytesPerConnection"), 1 << 20);
}

TEST(LoadTool, ReportsAServerThatDiesInTheWindow) {
    Server server = StartServer();
    ASSERT_GT(server.port, 0);
    // The window opens about a second in (setup, start, warm-up) and lasts two.
    std::thread killer([&] {
        std::this_thread::sleep_for(2000ms);
        ::kill(server.pid, SIGKILL);
    });
    const std::string out = RunTool(server);
    killer.join();
    Stop(server);
    std::printf("run: %s", out.c_str());
    EXPECT_NE(out.find("\"serverDied\":true"), std::string::npos);
    EXPECT_GE(Field(out, "deliveredPerCpuSecond"), 0);
}

}  // namespace
