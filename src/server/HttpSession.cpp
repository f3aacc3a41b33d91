#include "server/HttpSession.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/detail/hybi13.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <chrono>
#include <memory>
#include <optional>

#include "server/RoomServer.h"

namespace vex::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;

namespace {

constexpr const char* kServerName = "vexolune-server";

std::string_view PathOf(std::string_view target) {
    std::size_t cut = target.find_first_of("?#");
    return cut == std::string_view::npos ? target : target.substr(0, cut);
}

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(RoomServer& server, asio::ip::tcp::socket socket) : server_(server), stream_(std::move(socket)) {
        id_ = server_.HttpSessionStarted([this] { Shutdown(); });
    }
    ~Session() { server_.HttpSessionEnded(id_); }

    void Read() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.Front().maxHttpHeaderBytes));
        parser_->body_limit(0);
        stream_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(server_.Front().httpIdleSeconds)));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

private:
    void OnRead(beast::error_code ec) {
        if (ec) {
            if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
                ec == asio::error::operation_aborted || ec == asio::error::eof || ec == asio::error::connection_reset) {
                Shutdown();
                return;
            }
            // Anything the parser refused: a plain 400 and hang up.
            SendText(http::status::bad_request, "Bad request", false, false);
            return;
        }
        const auto& request = parser_->get();
        if (beast::websocket::is_upgrade(request)) {
            Upgrade(request);
            return;
        }
        if (PathOf(request.target()) == "/ws") {
            SendText(http::status::upgrade_required, "WebSocket upgrade expected", request.keep_alive(),
                     request.method() == http::verb::head);
            return;
        }
        Serve(request);
    }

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
            response->set(http::field::sec_websocket_version, "13");
            response->body() = "Only WebSocket version 13\n";
            response->keep_alive(false);
            response->prepare_payload();
            Write(response, false);
            return;
        }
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
        http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
            if (ec) {
                self->Shutdown();
                return;
            }
            self->stream_.expires_never();
            // Bytes the client sent right after its request belong to the WebSocket.
            std::string leftover(static_cast<const char*>(self->buffer_.data().data()), self->buffer_.size());
            self->server_.AdoptWebSocket(self->stream_.release_socket(), std::move(leftover));
        });
    }

    void Serve(const http::request<http::empty_body>& request) {
        StaticRequest in;
        in.method = request.method_string();
        in.target = request.target();
        in.ifNoneMatch = request[http::field::if_none_match];
        in.ifModifiedSince = request[http::field::if_modified_since];
        StaticResponse out = server_.Files().Handle(in);
        const bool keepAlive = request.keep_alive() && out.status < 400;

        auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(out.status), 11);
        response->set(http::field::server, kServerName);
        for (const auto& [name, value] : out.headers) response->set(name, value);
        response->keep_alive(keepAlive);
        if (out.status == 304) {
            response->body().clear();
        } else if (out.headOnly) {
            response->content_length(out.contentLength);
        } else {
            response->body() = std::move(out.body);
            response->prepare_payload();
        }
        Write(response, keepAlive, out.headOnly);
    }

    void SendText(http::status status, std::string_view text, bool keepAlive, bool head) {
        auto response = std::make_shared<http::response<http::string_body>>(status, 11);
        response->set(http::field::server, kServerName);
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->set(http::field::cache_control, "no-store");
        response->keep_alive(keepAlive);
        response->body() = std::string(text) + "\n";
        response->prepare_payload();
        if (head) response->body().clear();
        Write(response, keepAlive, head);
    }

    template <class Response>
    void Write(const std::shared_ptr<Response>& response, bool keepAlive, bool head = false) {
        (void)head;
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response, keepAlive](beast::error_code ec, std::size_t) {
                              if (ec || !keepAlive) {
                                  self->Shutdown();
                                  return;
                              }
                              self->Read();
                          });
    }

    void Shutdown() {
        beast::error_code ec;
        if (!stream_.socket().is_open()) return;
        stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
        stream_.close();
    }

    RoomServer& server_;
    std::uint64_t id_ = 0;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
};

}  // namespace

void HttpSession::Start(RoomServer& server, asio::ip::tcp::socket socket) {
    std::make_shared<Session>(server, std::move(socket))->Read();
}

}  // namespace vex::server
