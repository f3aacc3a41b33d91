// Request bytes -> the status answered and whether the connection stays open after it, on the real
// server: framing, Host, request-target forms, versions, HEAD, methods per route, one decoded path for
// routing and files, ETag matching and the WebSocket handshake. A connection that should stay open is
// asked once more: the second answer must come whole and in its place, which also shows that the
// first one carried no bytes beyond what it announced (a HEAD answer with a body would break it).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <vector>

#include "support/ServerThread.h"
#include "support/TestClient.h"

namespace vex::server::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The fixture configures the server with this unit and the advertisement rows ask for it, so both
// must use the same constant.
constexpr const char* kUnit = "unit-t";
// It asks for a file with a known body, so the second answer on a connection can be compared byte
// for byte.
constexpr const char* kFollowUp = "GET /app.js HTTP/1.1\r\nHost: t\r\n\r\n";
// These are 15 bytes, the number the content-length rows in the table expect. Changing the text
// means changing those rows too.
constexpr const char* kAppJs = "console.log(1);";
// 24 base64 characters ending in "==" carry 5 * 3 + 1 = 16 bytes, the length a WebSocket handshake
// key must have.
constexpr const char* kKey = "dGhlIHNhbXBsZSBub25jZQ==";

struct Answer {
    int status = 0;
    std::string head;  // status line and fields
    std::string body;
    bool closed = false;  // the server hung up after it
};

// Reads one answer off a blocking socket: the head, then as many body bytes as it announces.
class RawClient {
public:
    bool Connect(std::uint16_t port) { return client_.Connect(port); }
    bool Send(const std::string& bytes) { return client_.SendRaw(bytes); }

    // Returns false on a timeout, on a hang-up before the answer is complete, or when the bytes do
    // not start with an HTTP/1.1 status line. The caller must pass bodyless for a HEAD request,
    // whose answer may announce a length without sending a body. Bytes past this answer stay
    // buffered for the next call.
    bool ReadAnswer(Answer& out, bool bodyless, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
        const auto deadline = Clock::now() + timeout;
        std::size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!Fill(deadline)) return false;
        }
        // Keeping the first CRLF of the blank line leaves the last field with a line end, which
        // Field needs to cut its value.
        out.head = buffer_.substr(0, end + 2);
        // A prefix test. Body bytes left over from an earlier answer would stand in front of the
        // next status line and be caught here.
        if (out.head.rfind("HTTP/1.1 ", 0) != 0) return false;
        out.status = std::stoi(out.head.substr(9, 3));
        std::size_t length = 0;
        if (const std::string cl = Field(out.head, "content-length"); !cl.empty()) length = std::stoul(cl);
        // These statuses have no body whatever length they announce, so waiting for one would run
        // into the timeout.
        if (bodyless || out.status == 304 || out.status == 204 || out.status == 101) length = 0;
        // With the blank line found at 100 and a body of 15, the answer is whole at 100 + 4 + 15 =
        // 119 bytes.
        while (buffer_.size() < end + 4 + length) {
            if (!Fill(deadline)) return false;
        }
        out.body = buffer_.substr(end + 4, length);
        // Only this answer is removed. Anything the server sent beyond it becomes the start of the
        // next one, so surplus bytes show up there.
        buffer_.erase(0, end + 4 + length);
        return true;
    }

    // True once the server hung up; false when it keeps the connection open past the timeout.
    bool HungUp(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        // Fill also returns false on a timeout, so the loop ending proves nothing by itself; eof_
        // tells the two apart. Bytes that arrive before the hang-up are buffered and not examined.
        while (Fill(deadline)) {}
        return eof_;
    }

    // The value of a field by its lower-case name.
    static std::string Field(const std::string& head, const std::string& name) {
        // Lower-casing keeps every offset, so the name is searched in the copy while the value is
        // cut from the original with its case intact.
        std::string lower = head;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The leading CRLF ties the name to the start of a line, so "content-length" does not
        // match inside "x-content-length".
        const std::string key = "\r\n" + name + ":";
        const std::size_t at = lower.find(key);
        if (at == std::string::npos) return {};
        const std::size_t start = head.find_first_not_of(' ', at + key.size());
        return head.substr(start, head.find("\r\n", start) - start);
    }

private:
    // True means at least one byte was added. The deadline is a point in time rather than a
    // duration, so repeated calls share one timeout however many pieces the answer arrives in.
    bool Fill(Clock::time_point deadline) {
        if (eof_) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A negative timeout would make poll wait without end. The cast drops fractions, so less
        // than a millisecond left counts as none.
        if (left <= 0) return false;
        pollfd p{client_.Fd(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char chunk[8192];
        const ssize_t n = ::recv(client_.Fd(), chunk, sizeof chunk, 0);
        // Zero is an orderly close and a negative value an error such as a reset; both count as
        // the server having hung up.
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    TestClient client_;
    // Bytes received but not yet handed out. They outlive a ReadAnswer call because one read may
    // bring the end of one answer and the start of the next.
    std::string buffer_;
    bool eof_ = false;
};

// Each test gets a fresh folder and server. The dot files and the page under ads are bait: they
// exist on disk, so a 404 for them shows a refusal by rule and not a missing file.
class HttpFraming : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vex-framing-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "ads");
        fs::create_directories(root_ / "sub");
        Write("index.html", "<!doctype html><title>t</title>");
        Write("app.js", kAppJs);
        Write(".hidden", "dot file");
        Write("sub/index.html", "sub page");
        Write("sub/.env", "dot file");
        Write("ads/page.html", "a file under ads");
        FrontSettings front = ServerThread::Front(root_.string());
        front.adUnit = kUnit;
        // The page files are written before the server starts, so it has the whole tree from its
        // first request.
        server_ = std::make_unique<ServerThread>(ServerSettings{}, front);
        ASSERT_TRUE(server_->Listening());
    }
    void TearDown() override {
        // The server goes before its folder does, so it is not left serving from a root that is
        // being deleted.
        server_.reset();
        fs::remove_all(root_);
    }
    // The folder must exist already, since ofstream creates none. The temporary stream closes at
    // the end of the statement, so the text is written out when Write returns.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }

    fs::path root_;
    std::unique_ptr<ServerThread> server_;
};

// The extra text must be whole lines, each ending in CRLF, because the blank line follows it
// directly. Host is already there, so passing another one builds the request with two Host fields.
std::string Get(const std::string& target, const std::string& extra = {}, const std::string& method = "GET") {
    return method + " " + target + " HTTP/1.1\r\nHost: t\r\n" + extra + "\r\n";
}

// The key comes as complete field lines, which lets a case send none or two. Connection holds a
// list, so the server has to find Upgrade among several tokens.
std::string Upgrade(const std::string& keyFields, const std::string& version = "13") {
    return "GET /ws HTTP/1.1\r\nHost: t\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n" + keyFields +
           "Sec-WebSocket-Version: " + version + "\r\n\r\n";
}

TEST_F(HttpFraming, EachRequestGetsItsStatusAndKeepsOrClosesTheConnection) {
    const std::string unit = std::string("?unit=") + kUnit;
    const std::string key = std::string("Sec-WebSocket-Key: ") + kKey + "\r\n";
    // A row with open set must answer a follow-up on the same connection; otherwise the server
    // must hang up. The last three members are optional, and a null one skips its check.
    struct Case {
        const char* what;
        std::string request;
        int status;
        bool open;
        const char* field = nullptr;  // a field the answer must carry ...
        const char* value = nullptr;  // ... with this value
        const char* notInBody = nullptr;
    };
    // Requests that bring a body are answered and then closed, so unread body bytes cannot pass
    // for the next request; a POST without one keeps the connection. Of the bad keys, 24 '!' have
    // the right length but the wrong alphabet, and 24 'A' decode to 18 bytes. Before "==", only
    // the top two of the last character's six bits count: Q is 010000 and leaves zeros, while R is
    // 010001 and leaves a stray bit.
    const std::vector<Case> cases = {
        {"plain GET", Get("/"), 200, true},
        {"HTTP/1.0 closes by default", "GET / HTTP/1.0\r\n\r\n", 200, false},
        {"HTTP/1.0 asking to keep alive", "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 200, true, "connection",
         "keep-alive"},
        {"a later minor version is answered as 1.1", "GET / HTTP/1.2\r\nHost: t\r\n\r\n", 200, true},
        {"HTTP/2.0 in a request line", "GET / HTTP/2.0\r\nHost: t\r\n\r\n", 505, false},
        {"malformed version", "GET / HTTP/1\r\nHost: t\r\n\r\n", 400, false},
        {"no Host in 1.1", "GET / HTTP/1.1\r\n\r\n", 400, false},
        {"two Host fields", Get("/", "Host: t\r\n"), 400, false},
        {"a Host with a path", "GET / HTTP/1.1\r\nHost: t/x\r\n\r\n", 400, false},
        {"absolute form", Get("http://t:8080/app.js"), 200, true, "content-length", "15"},
        {"absolute form without a path", Get("HTTPS://t"), 200, true},
        {"absolute form of another scheme", Get("ftp://t/app.js"), 400, false},
        {"absolute form with user information", Get("http://me@t/app.js"), 400, false},
        {"absolute form of a way out", Get("http://t/../secret"), 400, false},
        {"Transfer-Encoding chunked, identity",
         Get("/", "Transfer-Encoding: chunked, identity\r\n") + "GET / HTTP/1.1\r\n", 400, false},
        {"Transfer-Encoding xchunked", Get("/", "Transfer-Encoding: xchunked\r\n"), 400, false},
        {"chunked twice", Get("/", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n"), 400, false},
        {"chunked and Content-Length", Get("/", "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n") + "abc", 400,
         false},
        {"Transfer-Encoding in 1.0", "GET / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400, false},
        {"a chunked body", Get("/", "Transfer-Encoding: gzip, chunked\r\n") + "0\r\n\r\n", 413, false},
        {"a counted body", Get("/", "Content-Length: 3\r\n") + "abc", 413, false},
        {"Content-Length 0", Get("/", "Content-Length: 0\r\n"), 200, true},
        {"Content-Lengths that differ", Get("/", "Content-Length: 3, 4\r\n") + "abc", 400, false},
        {"Content-Length not a number", Get("/", "Content-Length: +3\r\n") + "abc", 400, false},
        {"space before a colon", "GET / HTTP/1.1\r\nHost : t\r\n\r\n", 400, false},
        {"a folded field", "GET / HTTP/1.1\r\nHost: t\r\nX-A: 1\r\n  2\r\n\r\n", 400, false},
        {"bare line feeds", "GET / HTTP/1.1\nHost: t\n\n", 400, false},
        {"two spaces in the request line", "GET  / HTTP/1.1\r\nHost: t\r\n\r\n", 400, false},
        {"HEAD of a file", Get("/app.js", "", "HEAD"), 200, true, "content-length", "15"},
        {"HEAD of a missing file", Get("/missing", "", "HEAD"), 404, true},
        {"HEAD /status", Get("/status", "", "HEAD"), 200, true, "content-type", "application/json"},
        {"HEAD of an advertisement", Get("/ads/v1/rewarded" + unit, "", "HEAD"), 200, true},
        {"HEAD /ws", Get("/ws", "", "HEAD"), 426, true, "upgrade", "websocket"},
        {"POST /status", Get("/status", "", "POST"), 405, true, "allow", "GET, HEAD"},
        {"DELETE /status", Get("/status", "", "DELETE"), 405, true, "allow", "GET, HEAD"},
        {"POST of an advertisement", Get("/ads/v1/rewarded" + unit, "", "POST"), 405, true, "allow", "GET, HEAD"},
        {"POST of a file", Get("/", "", "POST"), 405, true, "allow", "GET, HEAD"},
        {"POST with a body", Get("/", "Content-Length: 2\r\n", "POST") + "ab", 405, false, "allow", "GET, HEAD"},
        {"POST /ws", Get("/ws", "", "POST"), 405, true, "allow", "GET"},
        {"/ads decoded from an escape", Get("/%61ds/page.html"), 404, true, nullptr, nullptr, "a file under ads"},
        {"/ads after an empty segment", Get("//ads/page.html"), 404, true, nullptr, nullptr, "a file under ads"},
        {"/ads with an escaped slash", Get("/ads%2fpage.html"), 404, true, nullptr, nullptr, "a file under ads"},
        {"a file asked for as a folder", Get("/index.html/"), 404, true},
        {"a dot file", Get("/.hidden"), 404, true, nullptr, nullptr, "dot file"},
        {"an escaped dot file", Get("/sub/%2eenv"), 404, true, nullptr, nullptr, "dot file"},
        {"a folder's page", Get("/sub/"), 200, true},
        {"If-None-Match with a star inside a tag", Get("/app.js", "If-None-Match: \"abc*\"\r\n"), 200, true},
        {"If-None-Match *", Get("/app.js", "If-None-Match: *\r\n"), 304, true},
        {"GET /ws without an upgrade", Get("/ws"), 426, true, "upgrade", "websocket"},
        {"upgrade", Upgrade(key), 101, true, "upgrade", "websocket"},
        {"key of 24 '!'", Upgrade("Sec-WebSocket-Key: " + std::string(24, '!') + "\r\n"), 400, false},
        {"key of 18 bytes", Upgrade("Sec-WebSocket-Key: AAAAAAAAAAAAAAAAAAAAAAAA\r\n"), 400, false},
        {"key with bits past 16 bytes", Upgrade("Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZR==\r\n"), 400, false},
        {"two keys", Upgrade(key + key), 400, false},
        {"no key", Upgrade(""), 400, false},
        {"version 8", Upgrade(key, "8"), 426, false, "sec-websocket-version", "13"},
        {"upgrade over HTTP/1.0",
         "GET /ws HTTP/1.0\r\nHost: t\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + key +
             "Sec-WebSocket-Version: 13\r\n\r\n",
         400, false},
    };
    // Every case opens its own connection, so one that was closed or upgraded cannot affect the
    // next. The server is shared, which lets its counters add up for the checks after the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client;
        ASSERT_TRUE(client.Connect(server_->Port()));
        ASSERT_TRUE(client.Send(c.request));
        Answer answer;
        // The reader cannot tell from an answer that it belongs to a HEAD request, so this is
        // taken from the request bytes.
        const bool head = c.request.rfind("HEAD ", 0) == 0;
        ASSERT_TRUE(client.ReadAnswer(answer, head)) << "no answer";
        EXPECT_EQ(answer.status, c.status) << answer.head << answer.body;
        if (c.field != nullptr) {
            EXPECT_EQ(RawClient::Field(answer.head, c.field), c.value) << answer.head;
        }
        if (c.notInBody != nullptr) {
            EXPECT_EQ(answer.body.find(c.notInBody), std::string::npos) << answer.body;
        }
        // The open column is not consulted for an upgrade, since a plain HTTP follow-up would no
        // longer fit the protocol.
        if (c.status == 101) continue;  // a WebSocket now
        if (!c.open) {
            EXPECT_TRUE(client.HungUp(std::chrono::milliseconds(2000))) << "the connection stayed open";
            continue;
        }
        // Open: the next request is answered, whole and in its place.
        ASSERT_TRUE(client.Send(kFollowUp));
        Answer next;
        // This read also judges the first answer: surplus bytes from it would come first and break
        // the status line.
        ASSERT_TRUE(client.ReadAnswer(next, false)) << "the connection did not stay open";
        EXPECT_EQ(next.status, 200);
        EXPECT_EQ(next.body, kAppJs);
    }

    // What was refused is counted by status and by kind.
    RawClient status;
    ASSERT_TRUE(status.Connect(server_->Port()));
    ASSERT_TRUE(status.Send(Get("/status")));
    Answer counters;
    ASSERT_TRUE(status.ReadAnswer(counters, false));
    const auto json = nlohmann::json::parse(counters.body, nullptr, false);
    ASSERT_TRUE(json.is_object()) << counters.body;
    // The table has 24 rows that expect 400, so the lower bound leaves room for small changes. The
    // 505 check is exact because a single row asks for HTTP/2.0, and the 405 bound equals its six
    // rows, so dropping one of them fails here.
    EXPECT_GE(json["httpStatus"]["400"].get<int>(), 20) << counters.body;
    EXPECT_EQ(json["httpStatus"]["505"].get<int>(), 1) << counters.body;
    EXPECT_GE(json["httpStatus"]["405"].get<int>(), 6) << counters.body;
    // 18 of the 400 rows have nothing to do with the handshake, which covers this bound of 15; the
    // rows with bad keys feed the next one.
    EXPECT_GE(json["refused"]["bad request"].get<int>(), 15) << counters.body;
    EXPECT_GE(json["refused"]["websocket handshake"].get<int>(), 5) << counters.body;
}

// Players behind one address share its cap of WebSocket connections; behind a trusted proxy the
// player's address is the one the proxy names, and nobody else can name one.
TEST(FrontAddresses, WebSocketsPerAddressAreCappedAndOnlyATrustedProxyNamesThePlayer) {
    FrontSettings front;
    // A cap of two keeps the table short: the third connection counted against one address is the
    // first refused.
    front.maxWebSocketsPerAddress = 2;
    front.trustedProxies = {"127.0.0.1"};
    ServerThread server(ServerSettings{}, front);
    ASSERT_TRUE(server.Listening());
    const auto player = [](const char* ip) { return std::string("X-Real-IP: ") + ip + "\r\n"; };
    struct Arrival {
        const char* what;
        const char* source;  // the socket's own address
        std::string fields;
        bool welcomed;
    };
    const std::vector<Arrival> arrivals = {
        {"first behind the proxy from .5", nullptr, player("203.0.113.5"), true},
        {"second from .5", nullptr, player("203.0.113.5"), true},
        {"third from .5", nullptr, player("203.0.113.5"), false},
        {"first from .6", nullptr, player("203.0.113.6"), true},
        {"the proxy itself", nullptr, "", true},
        {"the proxy itself again", nullptr, "", true},
        {"the proxy itself a third time", nullptr, "", true},
        {"a peer naming .6", "127.0.0.9", player("203.0.113.6"), true},
        {"the same peer naming .7", "127.0.0.9", player("203.0.113.7"), true},
        {"the same peer naming .8", "127.0.0.9", player("203.0.113.8"), false},
    };
    // The cap is on connections open at the same time, so every client, even a refused one, is
    // kept until the test ends.
    std::vector<std::unique_ptr<TestClient>> held;
    for (const Arrival& a : arrivals) {
        SCOPED_TRACE(a.what);
        auto client = std::make_unique<TestClient>();
        ASSERT_TRUE(client->Connect(server.Port(), 0, a.source));
        if (a.welcomed) {
            EXPECT_TRUE(client->Hello(a.fields));
        } else {
            // The refusal comes after a successful upgrade, as close code 1013 (try again later),
            // so the handshake itself must still pass.
            ASSERT_TRUE(client->Handshake(a.fields));
            EXPECT_EQ(client->ReadCloseCode(), 1013);
        }
        held.push_back(std::move(client));
    }
    // The counters are for the machine's own tools, not for a player the proxy stands for.
    RawClient remote;
    ASSERT_TRUE(remote.Connect(server.Port()));
    // The socket comes from the local machine, yet the named player decides: /status answers 404
    // here, while the framing test reads it without such a field.
    ASSERT_TRUE(remote.Send(Get("/status", player("203.0.113.5"))));
    Answer answer;
    ASSERT_TRUE(remote.ReadAnswer(answer, false));
    EXPECT_EQ(answer.status, 404);
    // Sent on the same connection, which must have survived the 404. A name from the proxy that is
    // no address is refused with 400 and does not fall back to the proxy's own address.
    ASSERT_TRUE(remote.Send(Get("/", player("not-an-address"))));
    ASSERT_TRUE(remote.ReadAnswer(answer, false));
    EXPECT_EQ(answer.status, 400);
}

}  // namespace
}  // namespace vex::server::test
