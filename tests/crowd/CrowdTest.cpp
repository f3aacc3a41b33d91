// vexolune-crowd against the real server program on a free loopback port: four game clients over
// WebSocket play a match to its end panel, every table equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

std::string Status(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET /status HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    const auto body = out.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : out.substr(body + 4);
}

// One of the four clients also sends the calls of a tampered client; the server's referee (on by
// default) refuses every one, so the match ends as it would without them, on equal tables.
TEST(Crowd, ATamperedClientsIllegalCallsAreRefusedAndTheMatchEndsOnEqualTables) {
    vex::server::test::ServerProcess server({});
    ASSERT_TRUE(server.Running());
    const std::string command = std::string(VEX_CROWD_BINARY) +
                                " --server ws://127.0.0.1:" + std::to_string(server.Port()) +
                                "/ws --players 4 --seed 5 --speed 10 --timeout 150 --tamper";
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
    EXPECT_EQ(line["broken"].size(), 0u) << line["broken"].dump();
    int sent = 0;
    for (const auto& [kind, n] : line["tamper"].items()) sent += n.get<int>();
    EXPECT_GT(sent, 3) << line["tamper"].dump();
    const nlohmann::json counters = nlohmann::json::parse(Status(server.Port()), nullptr, false);
    ASSERT_FALSE(counters.is_discarded());
    EXPECT_EQ(counters.value("refereeRefused", -1), sent);
    EXPECT_NE(server.Log().find("referee refused"), std::string::npos);
}

}  // namespace
