#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/WebSocketFrameParser.h"

namespace vex::server::test {

// A blocking loopback client for the server tests: raw bytes, HTTP requests and WebSocket frames.
class TestClient {
public:
    using Json = nlohmann::json;
    static constexpr std::chrono::milliseconds kDefaultTimeout{3000};

    TestClient() = default;
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    // A receive buffer size makes a client that reads slowly fill up fast.
    // `source` is a loopback address to connect from (127.0.0.x), or null for the default.
    bool Connect(std::uint16_t port, int receiveBufferBytes = 0, const char* source = nullptr);
    void Disconnect();
    bool Connected() const { return fd_ >= 0; }
    // For tests that drive the socket themselves after the handshake (non-blocking floods).
    int Fd() const { return fd_; }

    bool SendRaw(std::string_view bytes);
    // Sends a request and reads the whole answer (the request must ask for Connection: close).
    std::string HttpExchange(std::string_view request, std::chrono::milliseconds timeout = kDefaultTimeout);

    // Upgrade to WebSocket at /ws; false unless the server answered 101.
    bool Handshake(std::string_view extraFields = {});
    // One masked frame.
    bool SendFrame(unsigned opcode, std::string_view payload, bool fin = true);
    bool SendMessage(const Json& message);

    // The next frame-level event (None on timeout or when the connection ended).
    WebSocketEvent ReadEvent(std::chrono::milliseconds timeout = kDefaultTimeout);
    // The next decoded message, answering server pings; false on timeout or close.
    bool ReadMessage(Json& out, std::chrono::milliseconds timeout = kDefaultTimeout);
    // Reads until a message of type `type` arrives.
    bool WaitFor(std::string_view type, Json& out, std::chrono::milliseconds timeout = kDefaultTimeout);
    // Reads until the server's close frame: its code, or -1 when the connection ended without one.
    int ReadCloseCode(std::chrono::milliseconds timeout = kDefaultTimeout);
    // True once the server hung up (EOF) within the timeout.
    bool WaitForHangUp(std::chrono::milliseconds timeout = kDefaultTimeout);
    // Without reading anything: has the server reset or closed the connection?
    bool PeerHungUp();

    // Handshake plus hello; true when the server welcomed us.
    bool Hello(std::string_view extraFields = {});

private:
    bool Fill(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    std::string buffer_;
    std::string lastPayload_;
    WebSocketFrameParser parser_{WebSocketFrameParser::Role::Client, 1 << 20};
    bool eof_ = false;
};

}  // namespace vex::server::test
