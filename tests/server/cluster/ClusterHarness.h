#pragma once
// A Redis of a test's own and the room servers that share it, with the few client steps the cluster
// tests take (loopback, bounded in time).
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/network/Protocol.h"
#include "server/tools/RedisProcess.h"
#include "support/ServerProcess.h"
#include "support/TestClient.h"

namespace vex::server::test {

using Json = TestClient::Json;
using namespace std::chrono_literals;
namespace msg = net::msg;

inline constexpr int kLobbyTtlSeconds = 2;

// Polls until `done` holds; false when the time ran out.
inline bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds within = 6000ms) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

// A Redis of the test's own and the servers that share it.
class Cluster {
public:
    explicit Cluster(int servers, int ttlSeconds = kLobbyTtlSeconds) : ttlSeconds_(ttlSeconds) {
        std::string error;
        if (!redis_.Start(64, error)) {
            ADD_FAILURE() << error;
            return;
        }
        for (int i = 0; i < servers; ++i) AddServer();
    }

    ServerProcess& AddServer(const std::vector<std::string>& extra = {}) {
        ServerProcess::Options options;
        options.args = {"--redis",          "127.0.0.1:" + std::to_string(redis_.Port()),
                        "--lobby-ttl",      std::to_string(ttlSeconds_),
                        "--ticket-seconds", "3"};
        options.args.insert(options.args.end(), extra.begin(), extra.end());
        options.allowOtherBinary = otherBinary;
        servers_.push_back(std::make_unique<ServerProcess>(options));
        const std::size_t want = servers_.size();
        EXPECT_TRUE(Eventually([&] { return Count("vex:server:*") >= static_cast<long long>(want); }))
            << "server did not join the lobby:\n"
            << servers_.back()->Log();
        return *servers_.back();
    }

    ServerProcess& Server(std::size_t i) { return *servers_[i]; }
    RedisProcess& Redis() { return redis_; }

    struct ReplyFree {
        void operator()(redisReply* r) const {
            if (r != nullptr) freeReplyObject(r);
        }
    };
    using Reply = std::unique_ptr<redisReply, ReplyFree>;

    // One command on a connection of its own (null when Redis does not answer within a second).
    Reply Command(const std::vector<std::string>& args) {
        timeval timeout{1, 0};
        redisContext* c = redisConnectWithTimeout("127.0.0.1", redis_.Port(), timeout);
        Reply reply;
        if (c != nullptr && c->err == 0) {
            redisSetTimeout(c, timeout);
            if (!password.empty()) reply.reset(static_cast<redisReply*>(redisCommand(c, "AUTH %s", password.c_str())));
            std::vector<const char*> argv;
            std::vector<std::size_t> lengths;
            for (const auto& a : args) {
                argv.push_back(a.data());
                lengths.push_back(a.size());
            }
            reply.reset(static_cast<redisReply*>(
                redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data())));
        }
        if (c != nullptr) redisFree(c);
        return reply;
    }

    // The keys matching a pattern.
    std::vector<std::string> Keys(const std::string& pattern) {
        std::vector<std::string> keys;
        const Reply reply = Command({"KEYS", pattern});
        if (reply && reply->type == REDIS_REPLY_ARRAY) {
            for (std::size_t i = 0; i < reply->elements; ++i)
                keys.emplace_back(reply->element[i]->str, reply->element[i]->len);
        }
        return keys;
    }

    // Keys matching a pattern (-1 when Redis does not answer).
    long long Count(const std::string& pattern) {
        const Reply reply = Command({"KEYS", pattern});
        return reply && reply->type == REDIS_REPLY_ARRAY ? static_cast<long long>(reply->elements) : -1;
    }

    // Waits until Redis's clock has passed the listing time of every room listed so far. The lobby
    // orders rooms by that millisecond; a room listed within the same one ties and sorts by its id,
    // so a test that needs one room older than the next waits here between them.
    bool PastListings() {
        long long latest = 0;
        for (const std::string& room : Keys("vex:room:*")) {
            const Reply listed = Command({"HGET", room, "listed"});
            if (listed && listed->type == REDIS_REPLY_STRING) latest = std::max(latest, std::atoll(listed->str));
        }
        return Eventually([&] {
            const Reply t = Command({"TIME"});
            if (!t || t->type != REDIS_REPLY_ARRAY || t->elements != 2) return false;
            return std::atoll(t->element[0]->str) * 1000 + std::atoll(t->element[1]->str) / 1000 > latest;
        });
    }

    // Makes Redis ask for a password from now on.
    void RequirePassword(const std::string& secret) {
        timeval timeout{1, 0};
        redisContext* c = redisConnectWithTimeout("127.0.0.1", redis_.Port(), timeout);
        ASSERT_TRUE(c != nullptr && c->err == 0);
        if (auto* r = static_cast<redisReply*>(redisCommand(c, "CONFIG SET requirepass %s", secret.c_str())))
            freeReplyObject(r);
        redisFree(c);
        password = secret;
    }
    std::string password;
    bool otherBinary = false;  // servers added from now on may be VEX_ATTACK_SERVER's (figures before a change)

private:
    int ttlSeconds_;
    RedisProcess redis_;
    std::vector<std::unique_ptr<ServerProcess>> servers_;
};

inline const Json kProps = {{"mode", "classic"}};

inline std::unique_ptr<TestClient> Connected(std::uint16_t port) {
    auto client = std::make_unique<TestClient>();
    EXPECT_TRUE(client->Connect(port) && client->Hello()) << "port " << port;
    return client;
}

// Creates a room with one listed property; its name.
inline std::string Create(TestClient& client, int max) {
    EXPECT_TRUE(client.SendMessage(
        Json{{"t", msg::kCreate}, {"max", max}, {"props", kProps}, {"lobby", Json::array({"mode"})}}));
    Json joined;
    EXPECT_TRUE(client.WaitFor(msg::kJoined, joined));
    return joined.value("room", std::string());
}

// The answer to a join-random or a ticket: joined, move or joinRandomFailed.
inline Json ReadAnswer(TestClient& client) {
    Json m;
    while (client.ReadMessage(m)) {
        const std::string t = m.value("t", "");
        if (t == msg::kJoined || t == msg::kMove || t == msg::kJoinRandomFailed) return m;
    }
    return Json{{"t", "nothing"}};
}

inline Json JoinRandom(TestClient& client) {
    EXPECT_TRUE(client.SendMessage(Json{{"t", msg::kJoinRandom}, {"props", kProps}}));
    return ReadAnswer(client);
}

inline std::uint16_t PortOf(const std::string& url) {
    const auto colon = url.rfind(':');
    return static_cast<std::uint16_t>(std::stoi(url.substr(colon + 1)));
}

// Presents a ticket on the server at `port`: joined or joinRandomFailed.
inline Json PresentTicket(std::uint16_t port, const std::string& ticket, std::unique_ptr<TestClient>& holder) {
    holder = Connected(port);
    EXPECT_TRUE(holder->SendMessage(Json{{"t", msg::kJoinTicket}, {"ticket", ticket}}));
    return ReadAnswer(*holder);
}

inline bool RpcFlows(TestClient& from, TestClient& to) {
    if (!from.SendMessage(
            Json{{"t", msg::kRpc}, {"view", 1}, {"name", "Tick"}, {"target", 0}, {"args", Json::array()}}))
        return false;
    Json m;
    return to.WaitFor(msg::kRpc, m);
}

}  // namespace vex::server::test
