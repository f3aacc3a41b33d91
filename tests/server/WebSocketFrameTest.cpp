// Frames a peer can get wrong, each answered with its RFC 6455 close code; the server keeps serving.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/network/Protocol.h"
#include "platform/network/ProtocolCodec.h"
#include "support/ServerThread.h"
#include "support/TestClient.h"

namespace vex::server::test {
namespace {

// Masked XORs with these four bytes and Frame writes them as the frame's masking key, so both must
// use the same string. It must stay four bytes long, because Masked picks a byte with i & 3 and a
// frame has room for exactly four.
const std::string kMask = "\x11\x22\x33\x44";

// Works on its own copy and repeats the key every four bytes: 'h' (0x68) at index 0 becomes 0x68 ^
// 0x11 = 0x79. XOR undoes itself, so the receiver restores the payload the same way.
std::string Masked(std::string payload) {
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ kMask[i & 3]);
    return payload;
}

// A hand-made frame: first byte, masked length byte(s) and a payload masked with kMask.
std::string Frame(unsigned char first, const std::string& payload, bool mask = true) {
    std::string out(1, static_cast<char>(first));
    const unsigned char maskBit = mask ? 0x80 : 0x00;
    // Lengths up to 125 fit in the second byte. From 126 on, that byte holds the marker 126 and
    // two bytes follow, high byte first: 16385 is sent as 0x40 0x01. The 64-bit form is not built,
    // so a payload must stay below 65536 bytes or its length would be cut off.
    if (payload.size() < 126) {
        out.push_back(static_cast<char>(maskBit | payload.size()));
    } else {
        out.push_back(static_cast<char>(maskBit | 126));
        out.push_back(static_cast<char>(payload.size() >> 8));
        out.push_back(static_cast<char>(payload.size() & 0xFF));
    }
    // Without masking both the mask bit and the key are left out, so the frame is well formed
    // apart from being unmasked.
    if (!mask) return out + payload;
    return out + kMask + Masked(payload);
}

// The bytes may hold several frames sent in one go; closeCode is the one the server must answer
// with.
struct FrameCase {
    std::string name;
    std::string bytes;
    int closeCode;
};

std::vector<FrameCase> Cases() {
    // In a first byte 0x80 marks the final fragment, 0x40, 0x20 and 0x10 are the reserved bits and
    // the low four bits are the opcode. Close payloads start with the code, high byte first: 0x10
    // 0xE1 is 4321. The 16-bit length case is written by hand because Frame would pick the short
    // form for five bytes, and its explicit size keeps the zero byte in the string. The two
    // 9000-byte fragments each fit under 16384 and only their sum of 18000 does not.
    std::vector<FrameCase> cases = {
        {"rsv1 set", Frame(0x80 | 0x40 | 0x2, "x"), 1002},
        {"rsv2 set", Frame(0x80 | 0x20 | 0x2, "x"), 1002},
        {"rsv3 set", Frame(0x80 | 0x10 | 0x2, "x"), 1002},
        {"fragmented ping", Frame(0x09, "p"), 1002},
        {"ping of 126 bytes", Frame(0x89, std::string(126, 'p')), 1002},
        {"unmasked frame", Frame(0x82, "hi", false), 1002},
        {"continuation without a message", Frame(0x80, "x"), 1002},
        {"new message inside a fragmented one", Frame(0x02, "a") + Frame(0x82, "b"), 1002},
        {"non-minimal 16-bit length", std::string("\x82\xFE\x00\x05", 4) + kMask + Masked("hello"), 1002},
        {"close with one byte", Frame(0x88, "\x03"), 1002},
        {"close with reserved code 1005", Frame(0x88, std::string("\x03\xED", 2)), 1002},
        {"close with code 999", Frame(0x88, std::string("\x03\xE7", 2)), 1002},
        {"invalid UTF-8 text", Frame(0x81, "\xC3\x28"), 1007},
        {"invalid UTF-8 in a later text fragment", Frame(0x01, "ok") + Frame(0x80, "\xED\xA0\x80"), 1007},
        {"text ending inside a character", Frame(0x81, "\xE2\x82"), 1007},
        {"invalid UTF-8 close reason", Frame(0x88, std::string("\x03\xE8\xFF\xFE", 4)), 1007},
        {"message over 16 KiB", Frame(0x82, std::string(16 * 1024 + 1, 'm')), 1009},
        {"fragments over 16 KiB together", Frame(0x02, std::string(9000, 'a')) + Frame(0x80, std::string(9000, 'b')),
         1009},
        {"valid text message", Frame(0x81, "hello"), 1003},
        {"client close 1000 is echoed", Frame(0x88, std::string("\x03\xE8", 2) + "bye"), 1000},
        {"client close 4321 is echoed", Frame(0x88, std::string("\x10\xE1", 2)), 4321},
    };
    // These are the opcodes the RFC leaves undefined, five for data and five for control. The
    // final bit is set, giving 0x83 for opcode 3, so the opcode is the only fault. The case name
    // shows it in decimal, 11 for 0xB.
    for (unsigned op : {3u, 4u, 5u, 6u, 7u, 0xBu, 0xCu, 0xDu, 0xEu, 0xFu}) {
        cases.push_back(
            {"reserved opcode " + std::to_string(op), Frame(static_cast<unsigned char>(0x80 | op), "x"), 1002});
    }
    return cases;
}

TEST(WebSocketFrames, EachFaultGetsItsCloseCodeAndTheServerKeepsServing) {
    ServerThread server;
    ASSERT_TRUE(server.Listening());
    // Each case ends its connection, so each one needs a new client. Failed set-up stops the whole
    // test, while a wrong close code is reported under the case's name and the loop goes on.
    for (const FrameCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        TestClient bad;
        ASSERT_TRUE(bad.Connect(server.Port()));
        ASSERT_TRUE(bad.Hello());
        ASSERT_TRUE(bad.SendRaw(c.bytes));
        EXPECT_EQ(bad.ReadCloseCode(), c.closeCode);
        EXPECT_TRUE(bad.WaitForHangUp());

        // A new connection after the fault shows that the server still accepts and greets players,
        // not just that the bad one was closed.
        TestClient good;
        ASSERT_TRUE(good.Connect(server.Port()));
        EXPECT_TRUE(good.Hello());
    }
}

TEST(WebSocketFrames, PingsFragmentsAndSplitWritesAreServed) {
    ServerThread server;
    ASSERT_TRUE(server.Listening());
    TestClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    // Only the upgrade is done here, because the test sends the hello itself further down.
    ASSERT_TRUE(client.Handshake());

    // A ping is answered with the same payload.
    ASSERT_TRUE(client.SendRaw(Frame(0x89, "are you there")));
    WebSocketEvent pong = client.ReadEvent();
    EXPECT_EQ(pong.kind, WebSocketEvent::Kind::Pong);
    EXPECT_EQ(pong.payload, "are you there");

    // The hello in three fragments with a ping between them, sent one byte at a time.
    const std::string hello = net::ProtocolCodec::Encode(
        TestClient::Json{{"t", net::msg::kHello}, {"v", net::kProtocolVersion}, {"game", "test"}});
    // The hello is cut after bytes 3 and 7, so its encoding must be at least 7 bytes long or
    // substr throws. 0x02 opens a binary message, 0x00 continues it and 0x80 ends it; the ping may
    // stand between them because control frames can interrupt a fragmented message.
    const std::string bytes = Frame(0x02, hello.substr(0, 3)) + Frame(0x89, "") + Frame(0x00, hello.substr(3, 4)) +
                              Frame(0x80, hello.substr(7));
    // Single-byte writes can split headers, keys and payloads anywhere, so the server has to keep
    // partial frames between reads.
    for (char b : bytes) ASSERT_TRUE(client.SendRaw(std::string(1, b)));
    // The ping is complete before the last fragment, so its pong has to come ahead of the welcome.
    EXPECT_EQ(client.ReadEvent().kind, WebSocketEvent::Kind::Pong);
    TestClient::Json welcome;
    EXPECT_TRUE(client.WaitFor(net::msg::kWelcome, welcome));
}

TEST(WebSocketFrames, UpgradeRequestsAreChecked) {
    ServerThread server;
    ASSERT_TRUE(server.Listening());
    struct UpgradeCase {
        const char* name;
        std::string request;
        const char* status;
    };
    const std::string common = "Host: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
    // The first three requests each spoil one thing: the version, the key or the path. The last
    // leaves out the upgrade headers altogether.
    const std::vector<UpgradeCase> cases = {
        {"other version",
         "GET /ws HTTP/1.1\r\n" + common +
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 8\r\n\r\n",
         "HTTP/1.1 426"},
        {"bad key", "GET /ws HTTP/1.1\r\n" + common + "Sec-WebSocket-Key: short\r\nSec-WebSocket-Version: 13\r\n\r\n",
         "HTTP/1.1 400"},
        {"other path",
         "GET /socket HTTP/1.1\r\n" + common +
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
         "HTTP/1.1 404"},
        {"plain GET of /ws", "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 426"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestClient client;
        ASSERT_TRUE(client.Connect(server.Port()));
        // Searching backwards from position 0 can match only at the start, so this compares the
        // status line's beginning and leaves the reason phrase and headers free.
        EXPECT_EQ(client.HttpExchange(c.request).rfind(c.status, 0), 0u);
    }
}

}  // namespace
}  // namespace vex::server::test

namespace vex::server::test {
namespace {

// A player that stops reading while its room keeps calling is cut off once its backlog passes the
// cap; the caller goes on being served.
TEST(WebSocketBacklog, SlowReaderIsDisconnected) {
    ServerSettings core;
    core.maxBacklogBytes = 64 * 1024;
    core.rateBurst = 100000;  // the calls below cost two tokens each; this test is about the backlog
    core.rateRefillPerSecond = 100000;
    ServerThread server({}, core);
    ASSERT_TRUE(server.Listening());

    TestClient slow, caller;
    // The small receive buffer leaves less room for unread data on the client's side, so the
    // server's backlog fills sooner.
    ASSERT_TRUE(slow.Connect(server.Port(), 4096));
    ASSERT_TRUE(slow.Hello());
    ASSERT_TRUE(caller.Connect(server.Port()));
    ASSERT_TRUE(caller.Hello());
    TestClient::Json reply;
    slow.SendMessage({{"t", net::msg::kCreate}, {"max", 2}, {"props", {{"k", "slow"}}}, {"lobby", {"k"}}});
    // The room must exist before the caller asks for a random one, or there would be nothing to
    // match. Both use the same value for k, which the room lists as a lobby property.
    ASSERT_TRUE(slow.WaitFor(net::msg::kJoined, reply));
    caller.SendMessage({{"t", net::msg::kJoinRandom}, {"props", {{"k", "slow"}}}, {"max", 2}});
    ASSERT_TRUE(caller.WaitFor(net::msg::kJoined, reply));

    // Calls to all but the sender: only the slow player's queue grows. Bounded: at most 8000 calls of 1000
    // bytes, more than the kernel's socket buffers on loopback (up to 4 MiB) hold besides the cap.
    const std::string filler(1000, 'x');
    bool cutOff = false;
    for (int i = 0; i < 8000 && !cutOff; ++i) {
        caller.SendMessage({{"t", net::msg::kRpc},
                            {"view", 1},
                            {"name", "Fill"},
                            {"target", static_cast<int>(net::RpcTarget::All)},
                            {"args", {filler}}});
        // The check runs after every 200th call, first at i = 199 and last at i = 7999.
        if (i % 200 == 199) cutOff = slow.PeerHungUp();
    }
    // The hang-up may arrive after the last check, so the test waits for it here unless the loop
    // already saw it.
    EXPECT_TRUE(cutOff || slow.WaitForHangUp(std::chrono::milliseconds(3000)));
    caller.SendMessage({{"t", net::msg::kLeave}});
    EXPECT_TRUE(caller.WaitFor(net::msg::kLeft, reply));
}

}  // namespace
}  // namespace vex::server::test

namespace vex::server::test {
namespace {

// Past the connection cap a player is told the server is full; a freed place is given again.
TEST(WebSocketCapacity, FullServerRefusesWithCloseCodeAndRecovers) {
    ServerSettings core;
    core.maxConnections = 2;
    ServerThread server({}, core);
    ASSERT_TRUE(server.Listening());
    TestClient first, second, third;
    ASSERT_TRUE(first.Connect(server.Port()) && first.Hello());
    ASSERT_TRUE(second.Connect(server.Port()) && second.Hello());
    // The third client stops after the upgrade, which is enough for it to receive a close frame;
    // it is not expected to be welcomed.
    ASSERT_TRUE(third.Connect(server.Port()) && third.Handshake());
    EXPECT_EQ(third.ReadCloseCode(), static_cast<int>(net::CloseCode::ServerFull));

    first.Disconnect();
    bool admitted = false;
    // The server may notice the disconnect a little later, so admission is tried up to 20 times
    // with 50 ms pauses, each time on a new connection. The second client still holds its place,
    // so getting in means the first one's place was freed.
    for (int attempt = 0; attempt < 20 && !admitted; ++attempt) {
        TestClient again;
        admitted = again.Connect(server.Port()) && again.Hello();
        if (!admitted) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(admitted);
}

}  // namespace
}  // namespace vex::server::test
