// vexolune-crowd over a cluster of three real servers sharing one Redis: twelve game clients start
// together, spread over the servers; they follow the cluster's moves and play three whole matches,
// each room's tables equal.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/tools/RedisProcess.h"
#include "support/ServerProcess.h"

namespace {

using Json = nlohmann::json;
using vex::server::test::ServerProcess;

TEST(ClusterCrowd, TwelveClientsOverThreeServersPlayThreeMatchesOnEqualTables) {
    vex::server::RedisProcess redis;
    std::string error;
    ASSERT_TRUE(redis.Start(64, error)) << error;
    std::vector<std::unique_ptr<ServerProcess>> servers;
    std::vector<std::string> urls;
    for (int i = 0; i < 3; ++i) {
        ServerProcess::Options options;
        options.args = {"--redis", "127.0.0.1:" + std::to_string(redis.Port())};
        servers.push_back(std::make_unique<ServerProcess>(options));
        ASSERT_TRUE(servers.back()->Running());
        urls.push_back("ws://127.0.0.1:" + std::to_string(servers.back()->Port()) + "/ws");
    }
    for (auto& server : servers) {
        for (int wait = 0; wait < 100 && server->Log().find("joined the lobby") == std::string::npos; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_NE(server->Log().find("joined the lobby"), std::string::npos) << server->Log();
    }
    // Three processes of four clients, each starting its clients on the servers in turn from another one.
    std::vector<FILE*> crowds;
    for (int k = 0; k < 3; ++k) {
        std::string list;
        for (int i = 0; i < 3; ++i) list += (i == 0 ? "" : ",") + urls[static_cast<std::size_t>((k + i) % 3)];
        const std::string command = std::string(VEX_CROWD_BINARY) + " --server " + list + " --players 4 --seed " +
                                    std::to_string(21 + k) + " --speed 10 --timeout 150 2>&1";
        crowds.push_back(::popen(command.c_str(), "r"));
        ASSERT_NE(crowds.back(), nullptr);
    }
    std::map<std::string, std::vector<std::string>> tablesByRoom;
    int moved = 0;
    for (FILE* p : crowds) {
        std::string out;
        char buffer[1 << 16];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
        ::pclose(p);  // its own tables may lie in several rooms: each room is checked below
        Json line;
        for (std::size_t from = 0; from < out.size() && !line.is_object();) {
            const std::size_t end = std::min(out.find('\n', from), out.size());
            line = Json::parse(out.substr(from, end - from), nullptr, false);
            from = end + 1;
        }
        ASSERT_TRUE(line.is_object()) << out;
        EXPECT_TRUE(line["ended"].get<bool>()) << out;
        EXPECT_EQ(line["broken"].size(), 0u) << line["broken"].dump();
        moved += line["moved"].get<int>();
        for (std::size_t i = 0; i < line["rooms"].size(); ++i)
            tablesByRoom[line["rooms"][i].get<std::string>()].push_back(line["tables"][i].get<std::string>());
    }
    ASSERT_EQ(tablesByRoom.size(), 3u);
    for (const auto& [room, tables] : tablesByRoom) {
        ASSERT_EQ(tables.size(), 4u) << room;
        for (const auto& table : tables) EXPECT_EQ(table, tables.front()) << room;
        EXPECT_FALSE(tables.front().empty()) << room;
    }
    EXPECT_GT(moved, 0);  // the game's own client followed moves between the servers
}

}  // namespace
