/*
 * Answers HTTP requests on one accepted socket until it closes or turns into a WebSocket. Control
 * runs in a circle: Read parses a request, OnRead chooses the answer, and Write sends it, then
 * either reads again or shuts down. One read or write is pending at a time, and its handler holds
 * the shared_ptr that keeps the Session alive. Deadlines, counts per address and the budget of
 * unsent bytes live in RoomServer, so a Session reports to it from constructor to destructor. The
 * socket leaves by move, to AdoptWebSocket after an upgrade or to RetireSocket.
 */
#include "server/HttpSession.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/websocket/detail/hybi13.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <memory>
#include <optional>

#include "server/RoomServer.h"

namespace vex::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;

namespace {

constexpr const char* kServerName = "vexolune-server";

bool Loopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

// "/ws?a=1" gives "/ws". The result is a view into the target and lasts only as long as the
// request does.
std::string_view PathOf(std::string_view target) {
    std::size_t cut = target.find_first_of("?#");
    return cut == std::string_view::npos ? target : target.substr(0, cut);
}

class Session : public std::enable_shared_from_this<Session> {
public:
    // The address is copied into address_ first and moved to the server afterwards. The callback
    // holds a plain this, which stays valid because the destructor takes the entry out of the
    // server again.
    Session(RoomServer& server, asio::ip::tcp::socket socket, std::string address)
        : server_(server), address_(address), stream_(std::move(socket)) {
        // The server calls this on shutdown or past the deadline: the pending operation ends, then the
        // session hands its socket back.
        id_ = server_.HttpSessionStarted(
            [this] {
                beast::error_code ec;
                // After the socket has moved away this only sets ec, so a late call does no harm.
                stream_.cancel(ec);
            },
            std::move(address));
        born_ = server_.Now();
    }
    // Gives back what is still reserved when a write handler is dropped without running; after a
    // finished write that is 0.
    ~Session() {
        server_.HttpSessionEnded(id_);
        server_.ReleaseResponseBytes(reserved_);
    }

    void Read() {
        // A parser serves one message, so each request gets a new one. buffer_ stays, because it
        // may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.Front().maxHttpHeaderBytes));
        // A request that brings a body makes the parser fail, and OnRead answers it with 400.
        parser_->body_limit(0);
        Arm();
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

private:
    // Silent for the idle time, or alive for the lifetime in all, whichever comes first.
    void Arm() {
        const FrontSettings& front = server_.Front();
        // With an idle time of 10 s and a lifetime of 60 s, a call 55 s after the start sets the
        // deadline at 60 s, not 65. A write gets one such deadline for its whole length, however
        // slowly it advances.
        server_.SetHttpDeadline(id_,
                                std::min(server_.Now() + front.httpIdleSeconds, born_ + front.httpLifetimeSeconds));
    }

    void OnRead(beast::error_code ec) {
        if (ec) {
            // Hung up, also in the middle of a request: nobody is left to read an answer.
            if (ec == http::error::end_of_stream || ec == http::error::partial_message || ec == asio::error::eof ||
                ec == asio::error::connection_reset) {
                Shutdown(true);
                return;
            }
            // This is how the server's close callback arrives here: cancel ends the read with this
            // error.
            if (ec == asio::error::operation_aborted) {
                Shutdown();
                return;
            }
            if (ec == http::error::header_limit) {
                if (RequestLineTooLong()) {
                    SendText(http::status::uri_too_long, "Request path too long", false, false);
                } else {
                    SendText(http::status::request_header_fields_too_large, "Request headers too large", false, false);
                }
                return;
            }
            // Anything else the parser refused: a plain 400 and hang up.
            SendText(http::status::bad_request, "Bad request", false, false);
            return;
        }
        // The reference points into parser_, which stays in place until the next Read, and that
        // comes only after the answer is written.
        const auto& request = parser_->get();
        // Tested before the paths, so that an upgrade request for another path gets a 404 and not
        // a page.
        if (beast::websocket::is_upgrade(request)) {
            Upgrade(request);
            return;
        }
        if (PathOf(request.target()) == "/ws") {
            SendText(http::status::upgrade_required, "WebSocket upgrade expected", request.keep_alive(),
                     request.method() == http::verb::head);
            return;
        }
        // A caller from another machine falls through and is treated like one asking for any other
        // path.
        if (PathOf(request.target()) == "/status" && Loopback(address_)) {
            // The server's own counters for the load tool on the same machine; nobody else sees them.
            auto response = std::make_shared<http::response<http::string_body>>(http::status::ok, 11);
            response->set(http::field::server, kServerName);
            response->set(http::field::content_type, "application/json");
            response->set(http::field::cache_control, "no-store");
            response->keep_alive(request.keep_alive());
            response->body() = server_.StatusJson();
            response->prepare_payload();
            Write(response, request.keep_alive());
            return;
        }
        if (HouseAds::Owns(request.target())) {
            SendAd(request);
            return;
        }
        Serve(request);
    }

    void SendAd(const http::request<http::empty_body>& request) {
        StaticResponse out = server_.Ads().Handle(request.method_string(), request.target());
        // An error answer ends the connection, even if the client asked to keep it.
        const bool keepAlive = request.keep_alive() && out.status < 400;
        auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(out.status), 11);
        response->set(http::field::server, kServerName);
        for (const auto& [name, value] : out.headers) response->set(name, value);
        response->keep_alive(keepAlive);
        response->body() = std::move(out.body);
        // A 204 has no body and must not carry the Content-Length that prepare_payload would set.
        if (out.status != 204) response->prepare_payload();
        Write(response, keepAlive);
    }

    // The parser takes the request line as soon as it has all of it, and then allows the header
    // lines the same limit again: a line still unread at the limit is the path's fault.
    bool RequestLineTooLong() const { return parser_->get().target().empty(); }

    // Checks path, version and key before it accepts. Each refusal also closes the connection.
    void Upgrade(const http::request<http::empty_body>& request) {
        const bool head = false;
        if (PathOf(request.target()) != "/ws") {
            SendText(http::status::not_found, "Not found", false, head);
            return;
        }
        if (request.method() != http::verb::get) {
            SendText(http::status::bad_request, "Bad request", false, head);
            return;
        }
        const auto version = request[http::field::sec_websocket_version];
        const auto key = request[http::field::sec_websocket_key];
        if (version != "13") {
            auto response = std::make_shared<http::response<http::string_body>>(http::status::upgrade_required, 11);
            response->set(http::field::server, kServerName);
            // Names the version spoken here, so that the client can try again with it.
            response->set(http::field::sec_websocket_version, "13");
            response->body() = "Only WebSocket version 13\n";
            response->keep_alive(false);
            response->prepare_payload();
            Write(response, false);
            return;
        }
        // A key is 16 bytes in base64, which makes 24 characters. Only the length is checked, and
        // it must be, since keyValue has a fixed capacity.
        if (key.size() != 24) {
            SendText(http::status::bad_request, "Bad WebSocket key", false, head);
            return;
        }
        beast::websocket::detail::sec_ws_key_type keyValue;
        keyValue.assign(key.data(), key.size());
        beast::websocket::detail::sec_ws_accept_type accept;
        beast::websocket::detail::make_sec_ws_accept(accept, keyValue);

        auto response = std::make_shared<http::response<http::empty_body>>(http::status::switching_protocols, 11);
        response->set(http::field::server, kServerName);
        response->set(http::field::upgrade, "websocket");
        response->set(http::field::connection, "Upgrade");
        response->set(http::field::sec_websocket_accept, std::string_view(accept.data(), accept.size()));
        Arm();
        // Bypasses Write, which would go on to read another HTTP request or close. The handler
        // holds the response because async_write keeps only a reference to it.
        http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
            if (ec) {
                self->Shutdown();
                return;
            }
            // Bytes the client sent right after its request belong to the WebSocket.
            std::string leftover(static_cast<const char*>(self->buffer_.data().data()), self->buffer_.size());
            // The move leaves stream_ closed. The Session ends once this handler is released, and
            // only then stops counting as a page connection.
            self->server_.AdoptWebSocket(std::move(self->stream_), std::move(leftover));
        });
    }

    void Serve(const http::request<http::empty_body>& request) {
        StaticRequest in;
        in.method = request.method_string();
        in.target = request.target();
        in.ifNoneMatch = request[http::field::if_none_match];
        in.ifModifiedSince = request[http::field::if_modified_since];
        in.acceptEncoding = request[http::field::accept_encoding];
        in.bodyBudget = server_.ResponseBudget();
        StaticResponse out = server_.Files().Handle(in);
        // Counted like the refusals in Write, so both show up in the same total.
        if (out.status == 503) server_.CountBusyRefusal();
        const bool keepAlive = request.keep_alive() && out.status < 400;

        // This branch sends 200 whatever out.status says, so shared may come only with a full
        // answer.
        if (out.shared) {
            // The loaded file's bytes go out as they are; the response holds only a reference.
            auto response = std::make_shared<http::response<http::span_body<const char>>>(http::status::ok, 11);
            response->set(http::field::server, kServerName);
            for (const auto& [name, value] : out.headers) response->set(name, value);
            response->keep_alive(keepAlive);
            // The span points at the string's own bytes. Moving the shared_ptr into Write below
            // does not move them.
            response->body() = http::span_body<const char>::value_type(out.shared->data(), out.shared->size());
            response->prepare_payload();
            Write(response, keepAlive, std::move(out.shared));
            return;
        }
        auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(out.status), 11);
        response->set(http::field::server, kServerName);
        for (const auto& [name, value] : out.headers) response->set(name, value);
        response->keep_alive(keepAlive);
        // Neither a body nor a Content-Length is set for a 304.
        if (out.status == 304) {
            response->body().clear();
        } else if (out.headOnly) {
            // The body stays empty, but the length is the one given by Handle; prepare_payload
            // would announce 0.
            response->content_length(out.contentLength);
        } else {
            response->body() = std::move(out.body);
            response->prepare_payload();
        }
        Write(response, keepAlive);
    }

    void SendText(http::status status, std::string_view text, bool keepAlive, bool head) {
        auto response = std::make_shared<http::response<http::string_body>>(status, 11);
        response->set(http::field::server, kServerName);
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->set(http::field::cache_control, "no-store");
        response->keep_alive(keepAlive);
        response->body() = std::string(text) + "\n";
        response->prepare_payload();
        // Cleared only after the length is set: a HEAD for "WebSocket upgrade expected" still
        // announces 27 bytes, newline included.
        if (head) response->body().clear();
        Write(response, keepAlive);
    }

    // `shared` keeps a loaded file's bytes alive until the write is done.
    template <class Response>
    void Write(const std::shared_ptr<Response>& response, bool keepAlive,
               std::shared_ptr<const std::string> shared = nullptr) {
        // What the response holds of its own counts toward the server's cap on unsent bytes.
        std::size_t own = 512;
        // The 4 stands for the colon, space and line end of a header line: "Server:
        // vexolune-server" counts 6 + 15 + 4 = 25.
        for (const auto& field : *response) own += field.name_string().size() + field.value().size() + 4;
        // The bytes of a shared file are left out, since the response does not own them.
        if constexpr (std::is_same_v<Response, http::response<http::string_body>>) own += response->body().size();
        // Anything still held goes back first, so that one session never counts twice against the
        // cap.
        server_.ReleaseResponseBytes(reserved_);
        reserved_ = 0;
        if (!server_.ReserveResponseBytes(own)) {
            server_.CountBusyRefusal();
            // Nothing reserved: the refusal is a few bytes, and the connection ends after it.
            static const std::string kBusy = "Server busy, try again shortly\n";
            auto busy =
                std::make_shared<http::response<http::span_body<const char>>>(http::status::service_unavailable, 11);
            busy->set(http::field::server, kServerName);
            busy->set(http::field::content_type, "text/plain; charset=utf-8");
            busy->set(http::field::retry_after, "5");
            busy->keep_alive(false);
            // kBusy is static, so its bytes outlast the write without an owner in the handler.
            busy->body() = http::span_body<const char>::value_type(kBusy.data(), kBusy.size());
            busy->prepare_payload();
            Arm();
            // The result does not matter, as the connection closes either way.
            http::async_write(stream_, *busy,
                              [self = shared_from_this(), busy](beast::error_code, std::size_t) { self->Shutdown(); });
            return;
        }
        // Set only once the reservation has succeeded, so that the handler or the destructor
        // returns exactly what was taken.
        reserved_ = own;
        Arm();
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response, keepAlive, shared](beast::error_code ec, std::size_t) {
                              // Released before the next Read, so an idle connection holds none of
                              // the budget.
                              self->server_.ReleaseResponseBytes(self->reserved_);
                              self->reserved_ = 0;
                              if (ec || !keepAlive) {
                                  self->Shutdown();
                                  return;
                              }
                              self->Read();
                          });
    }

    // The close itself (packets to the peer) waits for the server's next teardown batch, so that a
    // crowd hanging up costs the rooms little more than reading the crowd's goodbyes.
    void Shutdown(bool peerGone = false) {
        // Also covers a socket that was already handed over, which counts as closed.
        if (!stream_.is_open()) return;
        if (peerGone) {
            // Nothing left to deliver: the close sends one reset instead of a goodbye that the peer
            // would answer with a reset anyway.
            beast::error_code ec;
            stream_.set_option(asio::socket_base::linger(true, 0), ec);
        }
        server_.RetireSocket(std::move(stream_));
    }

    RoomServer& server_;
    std::string address_;
    std::uint64_t id_ = 0;
    double born_ = 0;
    std::size_t reserved_ = 0;
    asio::ip::tcp::socket stream_;
    // Flat, so the unread bytes lie in one block that Upgrade can copy in one go.
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
};

}  // namespace

// The shared_ptr must exist before Read, which calls shared_from_this. Afterwards the pending read
// alone keeps the Session alive.
void HttpSession::Start(RoomServer& server, asio::ip::tcp::socket socket, std::string address) {
    std::make_shared<Session>(server, std::move(socket), std::move(address))->Read();
}

}  // namespace vex::server
