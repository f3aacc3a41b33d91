// The network client over the native WebSocket transport against the real server front on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/native/WebSocketTransport.h"
#include "platform/network/NetworkClient.h"
#include "server/RoomServer.h"

namespace vex::test {
namespace {

using namespace vex::net;

// Runs network clients against a real room server inside one process and checks what each side
// sees. The server has its own thread, while the clients are pumped by hand on the test thread:
// Until calls Service on the listed peers, then asks the test's condition, which reads client
// state or the Recorder attached to each peer. A test may stop the server early to see how the
// clients report the loss.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Recorder : NetworkListener {
    void OnConnectedToMaster() override { ++connected; }
    void OnJoinRandomFailed(std::string_view, std::string_view) override { ++joinFailed; }
    void OnRpc(const RpcEvent& call) override { calls.push_back(call); }
    void OnDisconnected(DisconnectCause c) override { cause = c; }
    int connected = 0, joinFailed = 0;
    std::vector<RpcEvent> calls;
    DisconnectCause cause = DisconnectCause::None;
};

struct WsPeer {
    explicit WsPeer(std::uint16_t port)
        : transport("ws://127.0.0.1:" + std::to_string(port) + "/ws"), client(transport) {
        // The listener is added in the body, when rec is already constructed; transport is
        // declared before client because client is built from it.
        client.AddListener(&rec);
        client.SetLog([](std::string_view) {});
    }
    WebSocketTransport transport;
    NetworkClient client;
    Recorder rec;
};

class WsNet : public ::testing::Test {
protected:
    void SetUp() override {
        server::FrontSettings front;
        front.host = "127.0.0.1";
        // Port 0 lets the system pick a free port, so tests must read it back through Port() after
        // Listen.
        front.port = 0;
        front.closeLingerSeconds = 1;
        server_ = std::make_unique<server::RoomServer>(front, server::ServerSettings{});
        std::string error;
        ASSERT_TRUE(server_->Listen(error)) << error;
        thread_ = std::thread([this] { server_->Run(false); });
    }
    void TearDown() override { StopServer(); }
    void StopServer() {
        // The joinable check makes a second call harmless: a test may stop the server itself and
        // TearDown then finds nothing to join.
        if (thread_.joinable()) {
            server_->Stop();
            thread_.join();
        }
    }
    // Services every peer until `done` holds or five seconds pass.
    template <typename Done>
    bool Until(std::vector<WsPeer*> peers, Done done) {
        const double limit = Now() + 5;
        while (Now() < limit) {
            for (WsPeer* p : peers) p->client.Service(Now());
            // The condition is tested after all peers were serviced, so it may compare the state
            // of both.
            if (done()) return true;
            for (WsPeer* p : peers) p->transport.Wait(0.005);
        }
        return false;
    }
    std::unique_ptr<server::RoomServer> server_;
    std::thread thread_;
};

TEST_F(WsNet, TwoClientsMeetAndCallThroughTheServer) {
    WsPeer a(server_->Port()), b(server_->Port());
    // The same property is the room's custom property, its lobby property and the filter of the
    // random join.
    const NetProperties key = {
        {"VexoluneTypeGame3SizeRoom2Password: Zab000", std::string("VexoluneTypeGame3SizeRoom2Password: Zab000")}};
    a.client.Connect("1.2");
    ASSERT_TRUE(Until({&a}, [&] { return a.client.IsConnected(); }));
    EXPECT_EQ(a.client.Region(), "local");
    RoomOptions o;
    o.maxPlayers = 2;
    o.customProperties = key;
    o.lobbyProperties = {key.begin()->first};
    a.client.CreateRoom(o);
    ASSERT_TRUE(Until({&a}, [&] { return a.client.InRoom(); }));

    b.client.Connect("1.2");
    ASSERT_TRUE(Until({&a, &b}, [&] { return b.client.IsConnected(); }));
    b.client.JoinRandomRoom(key, 2);
    ASSERT_TRUE(Until({&a, &b}, [&] { return b.client.InRoom() && a.client.PlayerList().size() == 2; }));

    // One value of each kind: a negative integer, a float that binary holds exactly, a two-byte
    // UTF-8 character and an array with an empty string.
    const NetValues args = {std::int32_t{-7}, 0.25f, std::string("caf\xc3\xa9"), StringArray{"7_2", ""}};
    b.client.Rpc(5, "PlayACard", RpcTarget::AllViaServer, args);
    ASSERT_TRUE(Until({&a, &b}, [&] { return a.rec.calls.size() == 1 && b.rec.calls.size() == 1; }));
    EXPECT_EQ(a.rec.calls[0].args, args);
    // The room's creator came first and b second, so both copies carry sender 2.
    EXPECT_EQ(a.rec.calls[0].sender, 2);
    EXPECT_EQ(b.rec.calls[0].sender, 2);
    EXPECT_GE(a.client.Ping(), 0);

    // The server going away ends both connections with a cause.
    StopServer();
    ASSERT_TRUE(Until({&a, &b}, [&] { return !a.client.IsConnected() && !b.client.IsConnected(); }));
    EXPECT_EQ(a.rec.cause, DisconnectCause::ServerClosed);
}

TEST_F(WsNet, UnreachableServerReportsConnectFailed) {
    // The port is read while the server exists; after the stop nothing listens there.
    const std::uint16_t port = server_->Port();
    StopServer();
    WsPeer a(port);
    a.client.Connect("1.2");
    ASSERT_TRUE(Until({&a}, [&] { return a.rec.cause != DisconnectCause::None; }));
    EXPECT_EQ(a.rec.cause, DisconnectCause::ConnectFailed);
}

}  // namespace
}  // namespace vex::test
