// One client against the real server program on loopback: while it attacks, a healthy room keeps
// playing. Each case prints what the attack got (answers, refusals, close code), the healthy room's
// latency and the server's memory read from /proc, and asserts generous bounds on them.
// VEX_ATTACK_SERVER=path runs the cases against another server build (flags it lacks are left out).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/network/Protocol.h"
#include "platform/network/ProtocolCodec.h"
#include "server/WebSocketFrameParser.h"
#include "server/WebSocketFrameWriter.h"
#include "support/ProcessReading.h"
#include "support/ServerProcess.h"
#include "support/TestClient.h"

namespace vex::server::test {
namespace {

using Json = TestClient::Json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
// The sanitizer build is several times slower and heavier: attacks are scaled down there.
int Scaled(int native, int sanitized) { return kSanitized ? sanitized : native; }

// Resident and peak resident memory of a process, KiB.
struct Memory {
    long rss = -1;
    long peak = -1;
    Memory() = default;
    explicit Memory(pid_t pid) : rss(ProcessReading(pid).ResidentKiB()), peak(ProcessReading(pid).PeakResidentKiB()) {}
};

// Two players in a room of their own; one call through the server every 20 ms, timed until the caller
// hears it back (and the other player got it too).
class HealthyRoom {
public:
    bool Open(std::uint16_t port) {
        const Json key = {{"healthy", "room"}};
        Json reply;
        if (!a_.Connect(port) || !a_.Hello() || !b_.Connect(port) || !b_.Hello()) return false;
        a_.SendMessage(Json{{"t", net::msg::kCreate}, {"max", 2}, {"props", key}, {"lobby", {"healthy"}}});
        if (!a_.WaitFor(net::msg::kJoined, reply)) return false;
        b_.SendMessage(Json{{"t", net::msg::kJoinRandom}, {"props", key}, {"max", 2}});
        return b_.WaitFor(net::msg::kJoined, reply) && reply.value("room", "") != "";
    }
    void Start() {
        thread_ = std::thread([this] { Run(); });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    double Percentile(double p) const {
        if (latenciesMs_.empty()) return 1e9;
        std::vector<double> v = latenciesMs_;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
    }
    int Served() const { return static_cast<int>(latenciesMs_.size()); }
    int Lost() const { return lost_; }

private:
    void Run() {
        for (int i = 0; !stop_ && i < 10000; ++i) {
            const auto start = Clock::now();
            a_.SendMessage(Json{{"t", net::msg::kRpc},
                                {"view", 1},
                                {"name", "Probe"},
                                {"target", static_cast<int>(net::RpcTarget::AllViaServer)},
                                {"args", {i}}});
            Json m;
            bool heard = false;
            while (a_.WaitFor(net::msg::kRpc, m, 3000ms)) {
                if (m["args"][0] == i) {
                    heard = true;
                    break;
                }
            }
            bool other = false;
            while (heard && b_.WaitFor(net::msg::kRpc, m, 3000ms)) {
                if (m["args"][0] == i) {
                    other = true;
                    break;
                }
            }
            if (heard && other) {
                latenciesMs_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            } else {
                ++lost_;
                if (lost_ > 3) return;  // the room is gone; the test reports it
            }
            std::this_thread::sleep_until(start + 20ms);
        }
    }

    TestClient a_, b_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::vector<double> latenciesMs_;
    int lost_ = 0;
};

std::string Message(const Json& m) {
    static const unsigned char kMask[4] = {1, 2, 3, 4};
    std::string out;
    WebSocketFrameWriter::Append(out, WebSocketFrameWriter::kBinary, net::ProtocolCodec::Encode(m), true, kMask);
    return out;
}

// A connection driven without blocking after its hello: writes a prepared stream of frames as fast as
// the socket takes it, optionally reads (and parses) what comes back.
class RawPeer {
public:
    bool Open(std::uint16_t port, int receiveBuffer = 0) {
        if (!client_.Connect(port, receiveBuffer) || !client_.Hello()) return false;
        ::fcntl(client_.Fd(), F_SETFL, ::fcntl(client_.Fd(), F_GETFL) | O_NONBLOCK);
        return true;
    }
    // Connects and sends the upgrade, the hello and `first` at once, without waiting for answers.
    bool OpenPipelined(std::uint16_t port, const std::string& first) {
        if (!client_.Connect(port)) return false;
        ::fcntl(client_.Fd(), F_SETFL, ::fcntl(client_.Fd(), F_GETFL) | O_NONBLOCK);
        inHttp_ = true;
        return client_.SendRaw(
            "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n" +
            Message(Json{{"t", net::msg::kHello}, {"v", net::kProtocolVersion}, {"game", "test"}}) + first);
    }
    // Reads until a message of this type came (or the time is up).
    bool Await(const std::string& type, std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (types_[type] == 0 && !Closed() && Clock::now() < deadline) {
            pollfd p{client_.Fd(), POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) ReadSome();
        }
        return types_[type] > 0;
    }
    TestClient& Client() { return client_; }
    // One round: write as much of `stream` as fits, and read what is there when `read`.
    void Pump(const std::string& stream, bool read) {
        if (closed_) return;
        pollfd p{client_.Fd(), static_cast<short>(POLLOUT | (read ? POLLIN : 0)), 0};
        if (::poll(&p, 1, 5) <= 0) return;
        if ((p.revents & POLLOUT) != 0 && !stream.empty()) {
            const ssize_t n = ::send(client_.Fd(), stream.data(), stream.size(), MSG_NOSIGNAL);
            if (n > 0) sent_ += static_cast<std::size_t>(n);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) closed_ = true;
        }
        if (read && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadSome();
    }
    // Reads whatever arrived, up to `limit` bytes; parses frames.
    void ReadSome(std::size_t limit = 1 << 20) {
        char chunk[65536];
        std::size_t got = 0;
        while (got < limit && !closed_) {
            const ssize_t n = ::recv(client_.Fd(), chunk, sizeof chunk, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                closed_ = true;
                break;
            }
            if (n < 0) break;
            got += static_cast<std::size_t>(n);
            buffer_.append(chunk, static_cast<std::size_t>(n));
            std::size_t at = 0;
            if (inHttp_) {
                const std::size_t end = buffer_.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                inHttp_ = false;
                at = end + 4;
            }
            for (;;) {
                WebSocketEvent event;
                const std::size_t used = parser_.Next(buffer_.data() + at, buffer_.size() - at, event);
                if (event.kind == WebSocketEvent::Kind::Pong) ++pongs_;
                if (event.kind == WebSocketEvent::Kind::Close) closeCode_ = event.closeCode;
                if (event.kind == WebSocketEvent::Kind::Message) {
                    Json m;
                    if (net::ProtocolCodec::Decode(event.payload, m)) {
                        const std::string t(net::ProtocolCodec::TypeOf(m));
                        if (t == net::msg::kPong) ++pongs_;
                        ++types_[t];
                        const std::string code = m.value("code", "");
                        if (!code.empty()) ++codes_[code];
                        ++messages_;
                    }
                }
                if (used == 0) break;
                at += used;
            }
            buffer_.erase(0, at);
        }
    }
    // Drains until the server's close frame or the end of the connection (bounded in time).
    void Drain(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (!closed_ && closeCode_ == 0 && Clock::now() < deadline) {
            pollfd p{client_.Fd(), POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) ReadSome();
        }
    }
    bool Closed() const { return closed_ || closeCode_ != 0; }
    int CloseCode() const { return closeCode_; }
    std::size_t Sent() const { return sent_; }
    std::size_t Pongs() const { return pongs_; }
    std::size_t Messages() const { return messages_; }
    int Code(const std::string& code) const {
        auto it = codes_.find(code);
        return it == codes_.end() ? 0 : it->second;
    }
    std::string Codes() const {
        std::string s;
        for (const auto& [code, n] : codes_) s += code + " x" + std::to_string(n) + " ";
        return s.empty() ? "none" : s;
    }

private:
    TestClient client_;
    WebSocketFrameParser parser_{WebSocketFrameParser::Role::Client, 1 << 20};
    std::string buffer_;
    std::size_t sent_ = 0, pongs_ = 0, messages_ = 0;
    std::map<std::string, int> codes_;
    std::map<std::string, int> types_;
    bool inHttp_ = false;
    int closeCode_ = 0;
    bool closed_ = false;
};

std::string Frames(unsigned opcode, const std::string& payload, std::size_t bytes) {
    static const unsigned char kMask[4] = {1, 2, 3, 4};
    std::string one;
    WebSocketFrameWriter::Append(one, opcode, payload, true, kMask);
    std::string out;
    while (out.size() + one.size() <= bytes) out += one;
    return out;
}

Json BigCall(std::size_t strings) {
    return Json{{"t", net::msg::kRpc},
                {"view", 1},
                {"name", "Buffered"},
                {"target", static_cast<int>(net::RpcTarget::AllViaServerBuffered)},
                {"args", Json::array({Json(std::vector<std::string>(strings, std::string(1000, 'b')))})}};
}

// What an attack reports beside the figures every case gets.
struct Outcome {
    std::string summary;
    bool ok = true;
    std::string why;
};

struct Context {
    std::uint16_t port = 0;
    pid_t pid = -1;
    std::function<void()> begin;  // the set-up is done: the healthy room's figures start here
};

struct Case {
    const char* name;
    const char* what;
    std::vector<std::string> flags;
    std::vector<std::string> newFlags;  // settings older builds do not know
    double maxP99Ms;
    long maxGrowthMiB;  // peak resident memory above the level before the attack
    std::function<Outcome(Context&)> attack;
};

// ---- the attacks ----

// Rooms whose lobby names share a long prefix, and join-random requests that compare every name and
// fail on the last value: before the index, every request scanned every room.
Outcome JoinRandomOverCraftedRooms(Context& ctx) {
    const int rooms = Scaled(3000, 500);
    const std::string prefix(120, 'p');
    auto names = [&](int count) {
        Json props = Json::object(), lobby = Json::array();
        for (int i = 0; i < count; ++i) {
            const std::string n = prefix + std::to_string(1000 + i);
            props[n] = "v";
            lobby.push_back(n);
        }
        return std::make_pair(props, lobby);
    };
    // A server with a smaller lobby limit refuses 16 names: then the attack uses what it allows.
    int lobbySize = 16;
    int refusedCreates = 0;
    auto create = [&](int size) {
        auto [props, lobby] = names(size);
        return Message(Json{{"t", net::msg::kCreate}, {"max", 16}, {"props", props}, {"lobby", lobby}});
    };
    for (;;) {
        RawPeer probe;
        if (!probe.OpenPipelined(ctx.port, create(lobbySize))) return {"", false, "room owner could not connect"};
        if (probe.Await(net::msg::kJoined, 3000ms)) break;
        ++refusedCreates;
        if (lobbySize <= 1) return {"", false, "every create refused"};
        lobbySize /= 2;
    }
    std::vector<std::unique_ptr<RawPeer>> owners;
    const std::string request = create(lobbySize);
    for (int r = 0; r < rooms; ++r) {
        owners.push_back(std::make_unique<RawPeer>());
        if (!owners.back()->OpenPipelined(ctx.port, request)) return {"", false, "room owner could not connect"};
    }
    for (auto& o : owners) {
        if (!o->Await(net::msg::kJoined, 5000ms)) return {"", false, "a room owner was not let in"};
    }
    ctx.begin();
    auto [want, unused] = names(lobbySize);
    want[prefix + std::to_string(1000 + lobbySize - 1)] = "w";
    RawPeer attacker;
    if (!attacker.Open(ctx.port)) return {"", false, "attacker could not connect"};
    const std::string ask = Message(Json{{"t", net::msg::kJoinRandom}, {"props", want}, {"max", 16}});
    // The default rate: a burst, then 110 requests a second.
    const auto start = Clock::now();
    int sentRequests = 0;
    while (Clock::now() - start < 3s) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        while (sentRequests < 230 + static_cast<int>(elapsed * 110)) {
            attacker.Client().SendRaw(ask);
            ++sentRequests;
        }
        attacker.ReadSome();
        std::this_thread::sleep_for(2ms);
    }
    attacker.Drain(1000ms);
    Outcome o;
    o.summary = std::to_string(rooms) + " rooms with " + std::to_string(lobbySize) + " lobby names (" +
                std::to_string(refusedCreates) + " creates refused first); " + std::to_string(sentRequests) +
                " join-random requests, answers: " + attacker.Codes();
    if (attacker.Code("noMatch") < 100) o = {o.summary, false, "the attacker's requests were not answered"};
    return o;
}

// Ping frames as fast as the socket takes them, reading the pongs.
Outcome PingFramesReadingPongs(Context& ctx) {
    RawPeer attacker;
    if (!attacker.Open(ctx.port)) return {"", false, "attacker could not connect"};
    const std::string pings = Frames(WebSocketFrameWriter::kPing, "", 64 * 1024);
    ctx.begin();
    const auto start = Clock::now();
    while (Clock::now() - start < 2s && !attacker.Closed()) attacker.Pump(pings, true);
    attacker.Drain(500ms);
    return {std::to_string(attacker.Sent() >> 20) + " MiB of pings sent, " + std::to_string(attacker.Pongs()) +
                " pongs back, close code " + std::to_string(attacker.CloseCode()),
            true, ""};
}

// Ping frames from clients that never read: the pongs pile up in the server.
Outcome PingFramesNeverReading(Context& ctx) {
    const int count = Scaled(6, 2);
    std::vector<std::unique_ptr<RawPeer>> attackers;
    for (int i = 0; i < count; ++i) {
        attackers.push_back(std::make_unique<RawPeer>());
        if (!attackers.back()->Open(ctx.port, 4096)) return {"", false, "attacker could not connect"};
    }
    const std::string pings = Frames(WebSocketFrameWriter::kPing, "", 64 * 1024);
    ctx.begin();
    const auto start = Clock::now();
    while (Clock::now() - start < 2s) {
        for (auto& a : attackers) a->Pump(pings, false);
    }
    std::size_t sent = 0;
    for (auto& a : attackers) sent += a->Sent();
    const Memory m = Memory(ctx.pid);
    int codes[5000] = {};
    const auto drainEnd = Clock::now() + 2s;
    for (auto& a : attackers) {
        a->Drain(std::max(std::chrono::milliseconds(1),
                          std::chrono::duration_cast<std::chrono::milliseconds>(drainEnd - Clock::now())));
        if (a->CloseCode() > 0 && a->CloseCode() < 5000) ++codes[a->CloseCode()];
    }
    std::string closes;
    for (int c = 0; c < 5000; ++c) {
        if (codes[c] > 0) closes += std::to_string(c) + " x" + std::to_string(codes[c]) + " ";
    }
    return {std::to_string(count) + " clients sent " + std::to_string(sent >> 20) + " MiB of pings; server at " +
                std::to_string(m.rss / 1024) +
                " MiB while they held; close frames: " + (closes.empty() ? "none" : closes),
            true, ""};
}

// Small messages as fast as the socket takes them from several connections, with no rate limit: each
// turn of the I/O thread handles a bounded share of each.
Outcome ConnectionsHoldingTheThread(Context& ctx) {
    const int count = 4;
    std::vector<std::unique_ptr<RawPeer>> attackers;
    for (int i = 0; i < count; ++i) {
        attackers.push_back(std::make_unique<RawPeer>());
        if (!attackers.back()->Open(ctx.port)) return {"", false, "attacker could not connect"};
    }
    std::string pings;
    const std::string one = Message(Json{{"t", net::msg::kPing}, {"c", 1}});
    while (pings.size() + one.size() <= 256 * 1024) pings += one;
    ctx.begin();
    const auto start = Clock::now();
    while (Clock::now() - start < 2s) {
        for (auto& a : attackers) a->Pump(pings, true);
    }
    for (auto& a : attackers) a->ReadSome();
    std::size_t sent = 0, pongs = 0;
    for (auto& a : attackers) {
        sent += a->Sent() / one.size();
        pongs += a->Pongs();
    }
    return {std::to_string(count) + " connections sent " + std::to_string(sent) + " ping messages, " +
                std::to_string(pongs) + " pongs read",
            true, ""};
}

// Rooms filled with buffered calls to their cap, and to the server's budget.
Outcome BufferedCallsInManyRooms(Context& ctx) {
    const int rooms = Scaled(200, 60);
    std::vector<std::unique_ptr<RawPeer>> owners;
    const std::string call = Message(BigCall(14));
    for (int r = 0; r < rooms; ++r) {
        owners.push_back(std::make_unique<RawPeer>());
        if (!owners.back()->OpenPipelined(ctx.port, Message(Json{{"t", net::msg::kCreate}, {"max", 4}})))
            return {"", false, "room owner could not connect"};
    }
    for (auto& o : owners) {
        if (!o->Await(net::msg::kJoined, 5000ms)) return {"", false, "a room owner was not let in"};
    }
    ctx.begin();
    // Each owner sends calls until its room or the server refuses them.
    for (int round = 0; round < 24; ++round) {
        for (auto& p : owners) {
            p->Client().SendRaw(call);
            p->ReadSome();
        }
    }
    for (auto& p : owners) {
        p->Client().SendRaw(Message(Json{{"t", net::msg::kPing}}));
        p->Await(net::msg::kPong, 5000ms);  // after the calls: all of them were handled
    }
    const Memory full = Memory(ctx.pid);
    int limit = 0, serverFull = 0, rate = 0;
    for (auto& p : owners) {
        limit += p->Code("limit");
        serverFull += p->Code("serverFull");
        rate += p->Code("rateLimited");
    }
    return {std::to_string(rooms) + " rooms, calls refused: limit x" + std::to_string(limit) + " serverFull x" +
                std::to_string(serverFull) + " rateLimited x" + std::to_string(rate) + "; resident " +
                std::to_string(full.rss / 1024) + " MiB with the buffers full",
            true, ""};
}

// Rooms filled with large buffers, then everyone leaves: the resident memory comes back down.
Outcome FreedBurstGoesBack(Context& ctx) {
    const int rooms = Scaled(200, 60);
    std::vector<std::unique_ptr<RawPeer>> owners;
    const std::string call = Message(BigCall(14));
    for (int r = 0; r < rooms; ++r) {
        owners.push_back(std::make_unique<RawPeer>());
        if (!owners.back()->OpenPipelined(ctx.port, Message(Json{{"t", net::msg::kCreate}, {"max", 4}})))
            return {"", false, "room owner could not connect"};
    }
    for (auto& o : owners) {
        if (!o->Await(net::msg::kJoined, 5000ms)) return {"", false, "a room owner was not let in"};
    }
    const long base = ProcessReading(ctx.pid).ResidentKiB();
    ctx.begin();
    for (int round = 0; round < 20; ++round) {
        for (auto& p : owners) p->Client().SendRaw(call);
    }
    for (auto& p : owners) {
        p->Client().SendRaw(Message(Json{{"t", net::msg::kPing}}));
        p->Await(net::msg::kPong, 5000ms);
    }
    const long full = ProcessReading(ctx.pid).ResidentKiB();
    owners.clear();
    // Back within a quarter of the burst above where it started, within seconds. The sanitizer build
    // runs on its own allocator, which keeps freed memory in quarantine: there the figure is only shown.
    const long ceiling = base + (full - base) / 4 + 2048;
    long after = ProcessReading(ctx.pid).ResidentKiB();
    double waited = 0;
    for (; waited < (kSanitized ? 1 : 8) && after > ceiling; waited += 0.25) {
        std::this_thread::sleep_for(250ms);
        after = ProcessReading(ctx.pid).ResidentKiB();
    }
    Outcome o{"resident " + std::to_string(base / 1024) + " MiB with the rooms empty, " + std::to_string(full / 1024) +
                  " MiB full, " + std::to_string(after / 1024) + " MiB " + std::to_string(waited).substr(0, 4) +
                  " s after everyone left",
              true, ""};
    if (full - base < 16 * 1024) o = {o.summary, false, "the burst did not take memory; nothing to give back"};
    if (after > ceiling && !kSanitized) o = {o.summary, false, "the freed buffers stayed with the process"};
    return o;
}

// A player that stops reading while its room talks: cut off, with the close code it can read.
Outcome SlowReaderGetsItsCloseCode(Context& ctx) {
    TestClient talker, sleeper;
    Json reply;
    if (!talker.Connect(ctx.port) || !talker.Hello() || !sleeper.Connect(ctx.port, 4096) || !sleeper.Hello())
        return {"", false, "could not connect"};
    talker.SendMessage(Json{{"t", net::msg::kCreate}, {"max", 2}, {"props", {{"slow", 1}}}, {"lobby", {"slow"}}});
    if (!talker.WaitFor(net::msg::kJoined, reply)) return {"", false, "create"};
    sleeper.SendMessage(Json{{"t", net::msg::kJoinRandom}, {"props", {{"slow", 1}}}, {"max", 2}});
    if (!sleeper.WaitFor(net::msg::kJoined, reply)) return {"", false, "join"};
    ctx.begin();
    const std::string call = Message(Json{{"t", net::msg::kRpc},
                                          {"view", 1},
                                          {"name", "Chatter"},
                                          {"target", static_cast<int>(net::RpcTarget::All)},
                                          {"args", {std::string(1000, 'c')}}});
    // More than the kernel's socket buffers hold (up to 4 MiB on loopback) and the backlog cap together.
    for (int i = 0; i < 6000; ++i) talker.SendRaw(call);
    std::this_thread::sleep_for(300ms);
    int code = -1, messages = 0;
    for (int i = 0; i < 20000; ++i) {
        const WebSocketEvent e = sleeper.ReadEvent(3000ms);
        if (e.kind == WebSocketEvent::Kind::Message) {
            ++messages;
            continue;
        }
        if (e.kind == WebSocketEvent::Kind::Close) code = e.closeCode;
        break;
    }
    Outcome o{"the sleeping reader read " + std::to_string(messages) + " of 6000 calls, then close code " +
                  std::to_string(code),
              true, ""};
    if (code != static_cast<int>(net::CloseCode::SlowReader)) o = {o.summary, false, "no 4003 close frame"};
    return o;
}

// A call whose string is not UTF-8 must not reach the other players.
Outcome InvalidTextInACall(Context& ctx) {
    TestClient sender, other;
    Json reply;
    if (!sender.Connect(ctx.port) || !sender.Hello() || !other.Connect(ctx.port) || !other.Hello())
        return {"", false, "could not connect"};
    sender.SendMessage(Json{{"t", net::msg::kCreate}, {"max", 2}, {"props", {{"utf", 1}}}, {"lobby", {"utf"}}});
    if (!sender.WaitFor(net::msg::kJoined, reply)) return {"", false, "create"};
    other.SendMessage(Json{{"t", net::msg::kJoinRandom}, {"props", {{"utf", 1}}}, {"max", 2}});
    if (!other.WaitFor(net::msg::kJoined, reply)) return {"", false, "join"};
    ctx.begin();
    sender.SendMessage(Json{{"t", net::msg::kRpc},
                            {"view", 1},
                            {"name", "Say"},
                            {"target", static_cast<int>(net::RpcTarget::All)},
                            {"args", {std::string("caf\xC3", 4)}}});
    const bool refused = sender.WaitFor(net::msg::kError, reply, 1000ms);
    const std::string code = refused ? reply.value("code", "") : "";
    const bool delivered = other.WaitFor(net::msg::kRpc, reply, 500ms);
    Outcome o{"sender got error " + (code.empty() ? std::string("none") : code) + "; other player " +
                  (delivered ? "received the call" : "received nothing"),
              true, ""};
    if (delivered || code != net::err::kMalformed) o = {o.summary, false, "bad text was passed on"};
    return o;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"join-random",
         "join-random over crafted rooms",
         {"--max-connections", "20000"},
         {},
         250,
         200,
         JoinRandomOverCraftedRooms},
        {"ping-read", "ping frames, reading the pongs", {}, {}, 100, 64, PingFramesReadingPongs},
        {"ping-noread", "ping frames, never reading", {}, {}, 100, 64, PingFramesNeverReading},
        {"ping-noread-unlimited",
         "ping frames, never reading, no rate limit",
         {"--rate-burst", "100000000", "--rate-refill", "100000000"},
         {},
         100,
         64,
         PingFramesNeverReading},
        {"thread-share",
         "four connections flooding small messages (no rate limit)",
         {"--rate-burst", "100000000", "--rate-refill", "100000000", "--max-backlog-bytes", "67108864"},
         {},
         100,
         256,
         ConnectionsHoldingTheThread},
        {"buffered",
         "buffered calls in many rooms",
         {"--rate-burst", "100000", "--rate-refill", "100000"},
         {"--max-buffered-bytes", "4194304"},
         250,
         64,
         BufferedCallsInManyRooms},
        // The flood is read in rounds bounded in time and the heap is handed back after it: the healthy
        // room keeps a low p99 while the memory comes back.
        {"burst-freed",
         "large buffers in many rooms, then everyone leaves",
         {"--rate-burst", "100000", "--rate-refill", "100000", "--max-buffered-bytes-per-room", "262144"},
         {"--max-buffered-bytes", "268435456"},
         25,
         256,
         FreedBurstGoesBack},
        {"slow-reader",
         "a slow reader in a talking room",
         {"--rate-burst", "100000", "--rate-refill", "100000", "--max-backlog-bytes", "262144"},
         {},
         250,
         64,
         SlowReaderGetsItsCloseCode},
        {"utf8", "a call with a string that is not UTF-8", {}, {}, 250, 64, InvalidTextInACall},
    };
    return cases;
}

TEST(ServerAttack, OneClientDoesNotTakeTheServer) {
    const char* only = std::getenv("VEX_ATTACK_CASE");  // one case by name, when looking into it
    for (const Case& c : Cases()) {
        if (only != nullptr && std::string(only) != c.name) continue;
        SCOPED_TRACE(c.name);
        std::vector<std::string> flags = c.flags;
        if (!ServerProcess::OtherBinary()) flags.insert(flags.end(), c.newFlags.begin(), c.newFlags.end());
        ServerProcess server({flags, 0, false, true});
        ASSERT_TRUE(server.Running()) << "the server did not start";
        HealthyRoom healthy;
        ASSERT_TRUE(healthy.Open(server.Port()));
        Memory before;
        auto start = Clock::now();
        Context ctx{server.Port(), server.Pid(), [&] {
                        before = Memory(server.Pid());
                        start = Clock::now();
                        healthy.Start();
                    }};
        const Outcome outcome = c.attack(ctx);
        // The healthy room plays on for a while after an attack that was cut off early.
        std::this_thread::sleep_until(start + 1s);
        healthy.Stop();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const Memory after = Memory(server.Pid());
        const long growthMiB = (after.peak - before.rss) / 1024;
        std::printf(
            "[%s] %s (%.1f s)\n  attack: %s\n  healthy room: p50 %.1f ms, p99 %.1f ms, max %.1f ms, %d served, "
            "%d lost\n  server memory: %ld MiB before, peak %ld MiB (+%ld MiB)\n",
            c.name, c.what, seconds, outcome.summary.c_str(), healthy.Percentile(0.5), healthy.Percentile(0.99),
            healthy.Percentile(1.0), healthy.Served(), healthy.Lost(), before.rss / 1024, after.peak / 1024, growthMiB);
        std::fflush(stdout);
        EXPECT_TRUE(outcome.ok) << outcome.why;
        EXPECT_EQ(healthy.Lost(), 0);
        EXPECT_GT(healthy.Served(), 10);
        EXPECT_LT(healthy.Percentile(0.99), c.maxP99Ms * (kSanitized ? 3 : 1));
        EXPECT_LT(growthMiB, c.maxGrowthMiB);
        if (HasFailure()) std::printf("  server log:\n%s\n", server.Log().c_str());
    }
}

}  // namespace
}  // namespace vex::server::test
