// Beast's types change layout with these switches; every Beast translation unit of the project (the
// server front, the load tool, this file) must see the same ones, or templates collide at link time.
#ifndef BOOST_BEAST_USE_STD_STRING_VIEW
#define BOOST_BEAST_USE_STD_STRING_VIEW
#endif
#ifndef BOOST_ASIO_NO_DEPRECATED
#define BOOST_ASIO_NO_DEPRECATED
#endif

#include "platform/native/WebSocketTransport.h"

#include <chrono>
#include <deque>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace vex::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct WsAddress {
    std::string host, port, path;
    bool ok = false;
};

WsAddress ParseUrl(const std::string& url) {
    WsAddress u;
    const std::string scheme = "ws://";
    if (url.compare(0, scheme.size(), scheme) != 0) return u;
    const std::string rest = url.substr(scheme.size());
    const auto slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    u.path = slash == std::string::npos ? "/" : rest.substr(slash);
    const auto colon = authority.rfind(':');
    // Colons inside brackets belong to an IPv6 address: in "[::1]" the last colon comes before the
    // bracket, so the port is 80, while "[::1]:9000" splits after it.
    if (colon == std::string::npos || (authority.find(']') != std::string::npos && colon < authority.find(']'))) {
        u.host = authority;
        u.port = "80";
    } else {
        u.host = authority.substr(0, colon);
        u.port = authority.substr(colon + 1);
    }
    // The resolver needs the bare address, so "[::1]" becomes "::1".
    if (u.host.size() > 2 && u.host.front() == '[' && u.host.back() == ']')
        u.host = u.host.substr(1, u.host.size() - 2);
    u.ok = !u.host.empty() && !u.port.empty();
    return u;
}

}  // namespace

struct WebSocketTransport::Impl {
    using Stream = websocket::stream<beast::tcp_stream>;
    // One connection: every handler of it holds it, so a connection left behind (closed, or replaced
    // on a move) lives on until its last operation has finished, while a new one starts at once.
    struct Connection {
        explicit Connection(asio::io_context& io) : ws(io), closeLimit(io) {}
        Stream ws;
        beast::flat_buffer readBuffer;
        asio::steady_timer closeLimit;      // a peer that never answers our close is cut off
        std::deque<std::string> writeLeft;  // a write in flight when left sends from here
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    asio::io_context io{1};
    tcp::resolver resolver{io};
    ConnectionPtr conn;
    WsAddress url;
    std::deque<std::string> writes;
    std::deque<TransportEvent> events;
    unsigned generation = 0;  // handlers of an earlier connection see another value and do nothing
    bool open = false;
    // Beast allows one message write at a time on a stream; this flag makes Send queue instead of
    // starting a second.
    bool writing = false;

    void Event(TransportEvent::Kind kind, std::string bytes = {}, std::uint16_t code = 0, std::string reason = {}) {
        events.push_back(TransportEvent{kind, std::move(bytes), code, std::move(reason)});
    }
    // Reports a failure as a Closed event with code 0 and the step that failed. Clearing open also
    // makes Stop skip the closing handshake.
    void Fail(const beast::error_code& ec, const char* during) {
        open = false;
        Event(TransportEvent::Kind::Closed, {}, 0, std::string(during) + ": " + ec.message());
    }

    void Start() {
        const unsigned g = ++generation;
        conn = std::make_shared<Connection>(io);
        writes.clear();
        writing = false;
        open = false;
        if (!url.ok) {
            Event(TransportEvent::Kind::Closed, {}, 0, "not a ws://host:port/path address");
            return;
        }
        resolver.async_resolve(
            url.host, url.port, [this, g, c = conn](beast::error_code ec, tcp::resolver::results_type results) {
                if (g != generation) return;
                if (ec) return Fail(ec, "resolve");
                beast::get_lowest_layer(c->ws).expires_after(std::chrono::seconds(10));
                beast::get_lowest_layer(c->ws).async_connect(
                    results, [this, g, c](beast::error_code ec, const tcp::endpoint&) {
                        if (g != generation) return;
                        if (ec) return Fail(ec, "connect");
                        beast::get_lowest_layer(c->ws).expires_never();
                        c->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
                        c->ws.read_message_max(1 << 20);
                        c->ws.binary(true);
                        c->ws.async_handshake(url.host + ":" + url.port, url.path, [this, g, c](beast::error_code ec) {
                            if (g != generation) return;
                            if (ec) return Fail(ec, "handshake");
                            open = true;
                            Event(TransportEvent::Kind::Opened);
                            Read(g);
                            if (!writes.empty()) Write(g);
                        });
                    });
            });
    }

    void Read(unsigned g) {
        conn->ws.async_read(conn->readBuffer, [this, g, c = conn](beast::error_code ec, std::size_t) {
            if (g != generation) return;
            if (ec == websocket::error::closed) {
                open = false;
                const auto& r = c->ws.reason();
                Event(TransportEvent::Kind::Closed, {}, static_cast<std::uint16_t>(r.code),
                      std::string(r.reason.c_str()));
                return;
            }
            if (ec) return Fail(ec, "read");
            Event(TransportEvent::Kind::Message, beast::buffers_to_string(c->readBuffer.data()));
            c->readBuffer.consume(c->readBuffer.size());
            Read(g);
        });
    }

    void Write(unsigned g) {
        writing = true;
        conn->ws.async_write(asio::buffer(writes.front()), [this, g, c = conn](beast::error_code ec, std::size_t) {
            if (g != generation) return;
            writing = false;
            if (ec) return Fail(ec, "write");
            writes.pop_front();
            if (!writes.empty()) Write(g);
        });
    }

    // Leaves the current connection: nothing of it is reported any more, and its closing handshake
    // goes on while the transport is polled (or is waited for when the transport goes), so that
    // closing, or moving to another server, never holds up the caller.
    void Stop() {
        if (!conn) return;
        ++generation;
        ConnectionPtr c = std::move(conn);
        resolver.cancel();
        auto cut = [c] {
            beast::error_code ignored;
            beast::get_lowest_layer(c->ws).socket().close(ignored);
            c->closeLimit.cancel();
        };
        if (open) {
            c->closeLimit.expires_after(std::chrono::milliseconds(500));
            c->closeLimit.async_wait([cut](const beast::error_code& ec) {
                if (!ec) cut();
            });
            c->writeLeft = std::move(writes);
            c->ws.async_close(websocket::close_code::normal, [cut](beast::error_code) { cut(); });
            if (io.stopped()) io.restart();
            io.poll();  // the close frame leaves now, not at the next poll
        } else {
            cut();
        }
        open = false;
        writing = false;
        writes.clear();
        events.clear();
    }

    // Waits (bounded) for the connections left behind to finish closing.
    void Drain(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        if (io.stopped()) io.restart();
        while (std::chrono::steady_clock::now() < deadline) {
            if (io.run_one_until(deadline) == 0) break;  // no work left
            if (io.stopped()) break;
        }
    }
};

WebSocketTransport::WebSocketTransport(std::string url) : url_(std::move(url)), impl_(std::make_unique<Impl>()) {
    // Parsed here, but an invalid address is reported only when Open is called.
    impl_->url = ParseUrl(url_);
}

WebSocketTransport::~WebSocketTransport() {
    impl_->Stop();
    impl_->Drain(std::chrono::milliseconds(700));
}

void WebSocketTransport::Open() {
    // Ends any earlier connection first; on the first call there is no stream and Stop returns at
    // once.
    impl_->Stop();
    impl_->Start();
}

void WebSocketTransport::Send(std::string_view bytes) {
    if (!impl_->conn) return;
    impl_->writes.emplace_back(bytes);
    if (impl_->open && !impl_->writing) impl_->Write(impl_->generation);
}

void WebSocketTransport::Close() { impl_->Stop(); }

bool WebSocketTransport::Retarget(std::string_view url) {
    // Parsed into a local first, so a bad address leaves the old one in place. A good one does not
    // reconnect by itself; that takes another Open.
    WsAddress address = ParseUrl(std::string(url));
    if (!address.ok) return false;
    url_.assign(url);
    impl_->url = std::move(address);
    return true;
}

bool WebSocketTransport::Poll(TransportEvent& out) {
    // Socket work runs only when the queue is empty, so events come out in order, one per call.
    // Call it until it returns false to drain the queue.
    if (impl_->events.empty()) {
        if (impl_->io.stopped()) impl_->io.restart();
        impl_->io.poll();
    }
    if (impl_->events.empty()) return false;
    out = std::move(impl_->events.front());
    impl_->events.pop_front();
    return true;
}

bool WebSocketTransport::Wait(double seconds) {
    if (!impl_->events.empty()) return true;
    if (impl_->io.stopped()) impl_->io.restart();
    // Waits for one handler, 0.25 seconds being 250000 microseconds, and then poll runs whatever
    // else is ready. A handler that makes no event, such as a finished resolve, can end the wait
    // early with false.
    impl_->io.run_one_for(std::chrono::microseconds(static_cast<long long>(seconds * 1e6)));
    impl_->io.poll();
    return !impl_->events.empty();
}

}  // namespace vex::net
