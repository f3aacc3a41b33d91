/*
 * Drives one TCP connection to a server on loopback, from raw bytes up to decoded messages.
 * Incoming bytes pass through Fill into buffer_, where the parser cuts them into events; ReadEvent
 * hands these to ReadMessage, and WaitFor builds on that. Connect has to come first and resets the
 * shared state, then Handshake removes the HTTP answer so that the parser starts at the first
 * frame. Reads block up to a deadline fixed at entry, so several small arrivals can't stretch a
 * timeout.
 */
#include "support/TestClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/network/Protocol.h"
#include "platform/network/ProtocolCodec.h"
#include "server/WebSocketFrameWriter.h"

namespace vex::server::test {

TestClient::~TestClient() { Disconnect(); }

bool TestClient::Connect(std::uint16_t port, int receiveBufferBytes, const char* source) {
    Disconnect();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    // Set before connect, because TCP settles its window scaling while the connection is being
    // opened.
    if (receiveBufferBytes > 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    // The port in the zeroed address stays 0, so the kernel picks a free one and only the source
    // address is fixed.
    if (source != nullptr) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            Disconnect();
            return false;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Disconnect();
        return false;
    }
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Leftover bytes, the end mark or half a parsed frame from an earlier connection would
    // otherwise corrupt this one.
    buffer_.clear();
    eof_ = false;
    parser_ = WebSocketFrameParser(WebSocketFrameParser::Role::Client, 1 << 20);
    return true;
}

// Can be called repeatedly, as fd_ turns -1 after the close. Bytes already in buffer_ stay
// readable until the next Connect.
void TestClient::Disconnect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool TestClient::SendRaw(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A send may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
        // an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// False means timeout, no socket or end of stream; eof_ tells the last from the others. The cast
// rounds down, so less than 1 ms left already counts as timed out.
bool TestClient::Fill(std::chrono::steady_clock::time_point deadline) {
    if (fd_ < 0 || eof_) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r <= 0) return false;
    char chunk[65536];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::string TestClient::HttpExchange(std::string_view request, std::chrono::milliseconds timeout) {
    if (!SendRaw(request)) return {};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Runs until the server closes or time is up, and what arrived is returned in both cases. A
    // connection kept open therefore costs the whole timeout.
    while (Fill(deadline)) {}
    std::string all;
    all.swap(buffer_);
    return all;
}

bool TestClient::Handshake(std::string_view extraFields) {
    const std::string request =
        "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
        std::string(extraFields) + "\r\n";
    if (!SendRaw(request)) return false;
    const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
    std::size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
        if (!Fill(deadline)) return false;
    }
    // The request's key is fixed, so the accept value derived from it is a constant too.
    const bool ok =
        buffer_.rfind("HTTP/1.1 101", 0) == 0 && buffer_.find("s3pPLMBiTxaQ9kYGzzhZRbK+xOo=") != std::string::npos;
    // Cuts through the blank line only: frames that came in the same read as the answer stay for
    // the parser.
    buffer_.erase(0, end + 4);
    return ok;
}

bool TestClient::SendFrame(unsigned opcode, std::string_view payload, bool fin) {
    // The protocol demands masked frames from a client; a constant mask keeps the bytes
    // repeatable.
    static const unsigned char kMask[4] = {0x37, 0xfa, 0x21, 0x3d};
    std::string frame;
    WebSocketFrameWriter::Append(frame, opcode, payload, fin, kMask);
    return SendRaw(frame);
}

bool TestClient::SendMessage(const Json& message) {
    return SendFrame(WebSocketFrameWriter::kBinary, net::ProtocolCodec::Encode(message));
}

WebSocketEvent TestClient::ReadEvent(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        WebSocketEvent event;
        std::size_t used = buffer_.empty() ? 0 : parser_.Next(buffer_.data(), buffer_.size(), event);
        if (event.kind != WebSocketEvent::Kind::None) {
            // Copied before the erase, which shifts the bytes in buffer_. The next event
            // overwrites lastPayload_.
            lastPayload_.assign(event.payload.data(), event.payload.size());
            event.payload = lastPayload_;
            buffer_.erase(0, used);
            return event;
        }
        // Bytes were consumed without completing an event: drop them and parse the rest before
        // blocking for more.
        if (used > 0) {
            buffer_.erase(0, used);
            continue;
        }
        if (!Fill(deadline)) return {};
    }
}

bool TestClient::ReadMessage(Json& out, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        WebSocketEvent event = ReadEvent(left);
        if (event.kind == WebSocketEvent::Kind::Message) {
            // An undecodable message ends the read; it is not skipped.
            if (!net::ProtocolCodec::Decode(event.payload, out)) return false;
            // Answered here and not handed out, so WaitFor can't be used to wait for kPing.
            if (net::ProtocolCodec::TypeOf(out) == net::msg::kPing) {
                SendMessage(Json{{"t", net::msg::kPong}});
                continue;
            }
            return true;
        }
        if (event.kind == WebSocketEvent::Kind::Ping) {
            SendFrame(WebSocketFrameWriter::kPong, event.payload);
            continue;
        }
        if (event.kind == WebSocketEvent::Kind::Pong) continue;
        return false;
    }
}

// Messages of other types are discarded on the way, so wait for types in the order they arrive.
// With 3000 ms, one that took 1000 ms leaves 2000 ms for the next.
bool TestClient::WaitFor(std::string_view type, Json& out, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadMessage(out, left)) return false;
        if (net::ProtocolCodec::TypeOf(out) == type) return true;
    }
}

int TestClient::ReadCloseCode(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return -1;
        WebSocketEvent event = ReadEvent(left);
        // Messages and pings ahead of the close frame are passed over, and those pings get no
        // answer.
        if (event.kind == WebSocketEvent::Kind::Close) return event.closeCode;
        if (event.kind == WebSocketEvent::Kind::None || event.kind == WebSocketEvent::Kind::Fail) return -1;
    }
}

bool TestClient::WaitForHangUp(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!eof_) {
        // Fill also fails on a timeout; only a failure with eof_ set is a hang-up.
        if (!Fill(deadline) && !eof_) return false;
        buffer_.clear();
    }
    return true;
}

bool TestClient::PeerHungUp() {
    // A zero timeout makes this a snapshot, and unread data stays in the socket. POLLHUP and
    // POLLERR are reported without being requested.
    pollfd p{fd_, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool TestClient::Hello(std::string_view extraFields) {
    if (!Handshake(extraFields)) return false;
    if (!SendMessage(Json{{"t", net::msg::kHello}, {"v", net::kProtocolVersion}, {"game", "test"}})) return false;
    Json welcome;
    return WaitFor(net::msg::kWelcome, welcome);
}

}  // namespace vex::server::test
