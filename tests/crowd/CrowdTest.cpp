// vexolune-crowd against the real server program on a free loopback port: four game clients over
// WebSocket play a match to its end panel, every table equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {

struct Server {
    pid_t pid = -1;
    int port = 0;
    ~Server() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
};

void Start(Server& s) {
    int out[2];
    if (::pipe(out) != 0) return;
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
}

TEST(Crowd, FourClientsPlayAMatchOverTheRealServerOnEqualTables) {
    Server server;
    Start(server);
    ASSERT_GT(server.port, 0);
    // The clients' network waits count game seconds: at a high speed, a loaded machine's latency
    // would look like a lost call.
    const std::string command = std::string(VEX_CROWD_BINARY) +
                                " --server ws://127.0.0.1:" + std::to_string(server.port) +
                                "/ws --players 4 --seed 5 --speed 10 --timeout 150";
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

}  // namespace
