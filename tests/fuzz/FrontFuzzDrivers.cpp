/*
 * Drives the frame parser and a server connection with arbitrary bytes and aborts the process when
 * a rule breaks. The frame driver parses the same stream in one piece and then in drawn pieces,
 * and compares the two event lists. The HTTP driver writes pieces into one end of a socket pair,
 * polls the server's context by hand so that the session at the other end can answer, then closes
 * its end and waits for the server's counts to reach zero. One server object serves all HTTP
 * inputs of a process, so each run must end with no session left on it.
 */
#include "fuzz/FrontFuzzDrivers.h"

#include <boost/asio/ip/tcp.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/network/Protocol.h"
#include "platform/network/ProtocolCodec.h"
#include "server/HttpSession.h"
#include "server/RoomServer.h"
#include "server/WebSocketFrameParser.h"
#include "server/WebSocketFrameWriter.h"

namespace vex::fuzz {

namespace {

using server::WebSocketEvent;
using server::WebSocketFrameParser;

// The abort signal is what makes libFuzzer report a failure and save the input. Unlike assert,
// this check also stays in builds that define NDEBUG.
[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "front fuzz: %s\n", what);
    std::abort();
}

// Read sizes drawn from a small generator seeded by the input, like the chunks a socket hands over.
class Splitter {
public:
    // The arithmetic is unsigned and wraps, so each seed gives a fixed sequence and a saved input
    // replays with the same cuts. The largest size must not be 0, since Next divides by it.
    Splitter(std::uint8_t seed, std::size_t largest) : state_(seed * 2654435761u + 1), largest_(largest) {}
    // Returns 1 to largest_, never 0, so the reading loops always move on. The low bits of such a
    // generator repeat quickly, hence the shift. With seed 0 and largest 3 the state goes from 1
    // to 1103527590, shifted 4310654, remainder 2, so the first size is 3.
    std::size_t Next() {
        state_ = state_ * 1103515245u + 12345u;
        return 1 + (state_ >> 8) % largest_;
    }

private:
    std::uint32_t state_;
    std::size_t largest_;
};

// Holds its own copy of the payload, because the buffer an event was parsed from is local to Feed
// and gone by the time the two lists are compared.
struct Seen {
    WebSocketEvent::Kind kind;
    bool text;
    std::string payload;
    std::uint16_t code;
    bool operator==(const Seen& o) const {
        return kind == o.kind && text == o.text && payload == o.payload && code == o.code;
    }
};

// Parses as the connection does: whole frames from what is there, the partial rest kept for later.
bool Feed(WebSocketFrameParser& parser, std::string& leftover, const char* data, std::size_t size,
          std::vector<Seen>& out) {
    // What the last call left over goes in front of the new bytes, so a frame cut at any point is
    // offered again from its start.
    std::string joined = leftover + std::string(data, size);
    leftover.clear();
    char* cursor = joined.data();
    std::size_t remaining = joined.size();
    while (remaining > 0) {
        WebSocketEvent event;
        const std::size_t used = parser.Next(cursor, remaining, event);
        if (used > remaining) Broken("the parser consumed more than it was given");
        if (event.kind != WebSocketEvent::Kind::None) {
            out.push_back({event.kind, event.text, std::string(event.payload), event.closeCode});
            // A failure ends the stream. It is recorded first, so both ways of reading must end
            // with the same failure, and the bytes behind it are ignored.
            if (event.kind == WebSocketEvent::Kind::Fail) return false;
        }
        // The number of bytes used ends the loop, not the kind of event: zero means that the rest
        // is a partial frame which needs more input.
        if (used == 0) break;
        cursor += used;
        remaining -= used;
    }
    leftover.assign(cursor, remaining);
    return true;
}

// The mask is fixed so that the seeds are the same in each run. Frames built here are masked, as
// those from a client to a server must be.
std::string Frame(unsigned opcode, std::string_view payload, bool fin = true) {
    static const unsigned char kMask[4] = {0x11, 0x22, 0x33, 0x44};
    std::string frame;
    server::WebSocketFrameWriter::Append(frame, opcode, payload, fin, kMask);
    return frame;
}

// One server object for every input: its web root holds a page and a module.
server::RoomServer& FuzzServer() {
    // Built on the first call and never deleted, so no server destructor runs at exit. SIGPIPE is
    // ignored because writing to a closed peer would otherwise end the process.
    static server::RoomServer* instance = [] {
        std::signal(SIGPIPE, SIG_IGN);
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vex-http-fuzz-XXXXXX";
        const std::filesystem::path root = ::mkdtemp(pattern);
        std::ofstream(root / "index.html") << "<!doctype html><title>fuzz</title>";
        std::filesystem::create_directories(root / "assets");
        std::ofstream(root / "assets" / "app.js") << "console.log('fuzz');";
        server::FrontSettings front;
        front.webRoot = root.string();
        front.writeCombineSeconds = 0;
        front.maxUnsentResponseBytes = 4096;  // small, so that the 503 path is reached too
        server::ServerSettings core;
        core.maxMessageBytes = 2048;
        return new server::RoomServer(front, core);
    }();
    return *instance;
}

// A context that has run out of work is stopped, and polling it then runs nothing, so restart
// comes first. poll runs the handlers that are ready and does not wait for more.
void Pump(server::RoomServer& server) {
    server.Context().restart();
    server.Context().poll();
}

// Throws the answers away. Without this the socket buffer could fill up and the server's writes
// would stall. It stops when nothing is waiting or the other end has closed.
void Drain(int fd) {
    char sink[16384];
    while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {}
}

}  // namespace

void RunFrameFuzzInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const auto role = (data[0] & 1) != 0 ? WebSocketFrameParser::Role::Client : WebSocketFrameParser::Role::Server;
    // The cap is a power of two from 2 to 32768 bytes. A first byte of 20 gives 20 >> 1 = 10, so 1
    // << 11 = 2048. Bit 7 also picks the small reads below, and so changes the cap too.
    const std::size_t maxMessage = std::size_t{1} << (1 + (data[0] >> 1) % 15);
    Splitter split(data[1], (data[0] & 0x80) != 0 ? 3 : 64);
    const char* stream = reinterpret_cast<const char*>(data + 2);
    const std::size_t length = size - 2;

    std::vector<Seen> whole, pieces;
    {
        WebSocketFrameParser parser(role, maxMessage);
        std::string leftover;
        // The result is not needed here: the events up to a failure are already in the list, which
        // serves as the reference.
        Feed(parser, leftover, stream, length, whole);
    }
    WebSocketFrameParser parser(role, maxMessage);
    std::string leftover;
    for (std::size_t at = 0; at < length;) {
        const std::size_t n = std::min(split.Next(), length - at);
        if (!Feed(parser, leftover, stream + at, n, pieces)) break;
        // Checked after each piece, since the cap must hold while a message is still being
        // gathered and not only once it is complete.
        if (parser.HeldBytes() > maxMessage) Broken("a fragmented message passed the size cap");
        at += n;
    }
    // Comparing the counts first keeps the index below valid for both lists.
    if (whole.size() != pieces.size()) Broken("split reads gave a different number of events");
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (!(whole[i] == pieces[i])) Broken("split reads gave a different event");
    }
}

void RunHttpFuzzInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    server::RoomServer& server = FuzzServer();
    int pair[2];
    // Both ends are non-blocking, because this one thread plays the peer and also runs the
    // server's handlers.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) Broken("no socket pair");
    boost::asio::ip::tcp::socket socket(server.Context());
    boost::system::error_code ec;
    // The descriptor belongs to a Unix socket although the protocol given is TCP; assign takes any
    // native handle, and stream reads and writes work alike. From here on the socket object owns
    // pair[0], and this function closes only pair[1].
    socket.assign(boost::asio::ip::tcp::v4(), pair[0], ec);
    if (ec) Broken("cannot adopt the socket");
    server::HttpSession::Start(server, std::move(socket), "fuzz");

    Splitter split(data[0], 97);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    for (std::size_t at = 0; at < length;) {
        const std::size_t n = std::min(split.Next(), length - at);
        // send may take fewer bytes than offered. The position advances by what was really sent,
        // so the rest goes out with the next piece.
        const ssize_t sent = ::send(pair[1], bytes + at, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        Pump(server);
        Drain(pair[1]);
        if (sent <= 0) break;  // the server hung up (or stopped reading)
        at += static_cast<std::size_t>(sent);
    }
    ::shutdown(pair[1], SHUT_WR);
    // The sending side is shut but reading still works, so the server sees the end of the stream
    // and can still deliver pending answers.
    for (int i = 0; i < 4; ++i) {
        Pump(server);
        Drain(pair[1]);
    }
    ::close(pair[1]);
    // One handler may queue another, so the session gets up to 100 polls to notice the close and
    // go away.
    for (int i = 0; i < 100; ++i) {
        Pump(server);
        const server::FrontStats stats = server.Stats();
        if (stats.httpSessions == 0 && stats.webSockets == 0) {
            // Looked at only once no connection is left, since a live one may rightly have unsent
            // bytes.
            if (stats.unsentResponseBytes != 0) Broken("bytes of finished responses are still counted");
            return;
        }
    }
    Broken("a connection outlived its peer");
}

std::vector<std::string> FrameFuzzSeeds() {
    const std::string serverRole(1, static_cast<char>(10 << 1));  // server role, 2 KiB messages
    const std::string client(1, static_cast<char>(1 | (10 << 1)));
    std::vector<std::string> seeds;
    // Opcodes 2, 9 and 8 are binary, ping and close. The close payload is code 1000 (0x03e8) and a
    // reason. The literal is split because "b" is a hex digit and would otherwise join the escape
    // before it.
    seeds.push_back(serverRole + "\x07" + Frame(2, "hello") + Frame(9, "ping") +
                    Frame(8,
                          "\x03\xe8"
                          "bye"));
    // One text message in two fragments with a ping between them, which the protocol allows for
    // control frames, and then a pong.
    seeds.push_back(serverRole + "\x21" + Frame(1, "te", false) + Frame(9, "") + Frame(0, "xt") + Frame(10, "p"));
    // A 64-bit length past the cap: refused from the header alone.
    const std::string huge("\x82\xff\x00\x00\x00\x00\x00\x01\x11\x70\x11\x22\x33\x44", 14);
    seeds.push_back(serverRole + "\x42" + Frame(2, std::string(300, 'b')) + huge);
    // Bit 7 limits reads to 3 bytes, so frame headers and multi-byte characters get cut. It also
    // raises the cap: 148 >> 1 = 74, 74 % 15 = 14, so 1 << 15. The close payload of one byte is
    // too short for a code.
    seeds.push_back(std::string(1, static_cast<char>(0x80 | (10 << 1))) + "\x05" + Frame(1, "\xce\xba\xe1\xbd\xb9") +
                    Frame(8, "\x03"));
    // What a client receives: an unmasked binary frame and an empty ping. The size of 7 keeps the
    // final zero byte, which is the ping's length.
    const std::string unmasked(
        "\x82\x03"
        "abc"
        "\x89\x00",
        7);
    seeds.push_back(client + "\x13" + unmasked);
    return seeds;
}

std::vector<std::string> HttpFuzzSeeds() {
    const std::string upgrade =
        "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    // Encoded with the real codec and version constant, so the seed follows changes of the
    // protocol.
    const std::string hello =
        net::ProtocolCodec::Encode({{"t", net::msg::kHello}, {"v", net::kProtocolVersion}, {"game", "fuzz"}});
    const std::string create = net::ProtocolCodec::Encode({{"t", net::msg::kCreate}, {"max", 2}});
    std::vector<std::string> seeds;
    seeds.push_back("\x01GET / HTTP/1.1\r\nHost: x\r\n\r\nGET /assets/app.js HTTP/1.1\r\nHost: x\r\n\r\n");
    seeds.push_back("\x02HEAD /index.html HTTP/1.1\r\nHost: x\r\nIf-None-Match: \"1-2\"\r\nConnection: close\r\n\r\n");
    // The frames follow the handshake directly, without waiting for its answer, so one read may
    // hold the end of the headers and the first frames.
    seeds.push_back("\x03" + upgrade + Frame(2, hello) + Frame(2, create) + Frame(8, "\x03\xe8"));
    seeds.push_back("\x04GET /../x HTTP/1.1\r\nHost: x\r\n\r\nPOST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
    seeds.push_back(
        "\x05GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Version: 8\r\n\r\n");
    // Framing the server must refuse and close on, and what follows it in the same bytes.
    seeds.push_back(
        "\x06GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, identity\r\n\r\nGET / HTTP/1.1\r\n\r\n");
    seeds.push_back("\x07POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\nContent-Length: 3\r\n\r\nabc");
    seeds.push_back("\x08GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
    seeds.push_back("\x09GET / HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\nGET / HTTP/1.1\r\n\r\n");
    // Forms and versions the server takes: absolute form, HTTP/1.2 and 1.0 kept alive, pipelined.
    seeds.push_back(
        "\x0aGET http://x:8080/assets/app.js HTTP/1.2\r\nHost: x\r\n\r\n"
        "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /index.html/ HTTP/1.1\r\nHost: x\r\n\r\n");
    // HEAD on every route, and the paths that must route alike once decoded.
    seeds.push_back(
        "\x0bHEAD /status HTTP/1.1\r\nHost: x\r\n\r\nHEAD /ads/v1/rewarded?unit=vexolune-rewarded-main "
        "HTTP/1.1\r\nHost: x\r\n\r\nHEAD /ws HTTP/1.1\r\nHost: x\r\n\r\n");
    // %61 is "a" and %2f is "/", so the first and third paths decode to /ads/x.
    seeds.push_back(
        "\x0cGET /%61ds/x HTTP/1.1\r\nHost: x\r\n\r\nGET //ads/x HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /ads%2fx HTTP/1.1\r\nHost: x\r\n\r\nGET /.git/config HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /assets/app.js HTTP/1.1\r\nHost: x\r\nIf-None-Match: \"abc*\"\r\n\r\n");
    // Handshakes with a key that is not 16 bytes, and with two keys; then a good one with pongs.
    const std::string keyless =
        "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Version: 13\r\n";
    // As long as the base64 form of 16 bytes, but "!" is not in that alphabet.
    seeds.push_back("\x0d" + keyless + "Sec-WebSocket-Key: " + std::string(24, '!') + "\r\n\r\n");
    seeds.push_back("\x0e" + keyless +
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    seeds.push_back("\x0f" + upgrade + Frame(10, "beat") + Frame(2, hello) + Frame(10, "") + Frame(9, "p"));
    return seeds;
}

}  // namespace vex::fuzz
