#include "server/HttpSession.h"

#include <boost/beast/http.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/websocket/detail/hybi13.hpp>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/socket.h>
#include <type_traits>

#include "server/HttpRequestHead.h"
#include "server/RoomServer.h"

namespace vex::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;

namespace {

constexpr const char* kServerName = "vexolune-server";
// One read of a request head takes at most this much of the server's scratch buffer.
constexpr std::size_t kReadBytes = 4096;

bool Loopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != prefix[i]) return false;
    }
    return true;
}

// host [ ":" port ] of a Host field or an absolute target: the characters a registered name, an
// IPv4 or a bracketed IPv6 address and a port may hold; no user information.
bool WellFormedAuthority(std::string_view authority) {
    if (authority.empty()) return false;
    for (char c : authority) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_' || c == '~' || c == ':' || c == '[' || c == ']' || c == '%' || c == '!' ||
                        c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' ||
                        c == ';' || c == '=';
        if (!ok) return false;
    }
    return true;
}

// A Sec-WebSocket-Key is the base64 form of 16 bytes: 22 digits of the alphabet, the last one holding
// no bits past the 128th, and "==".
bool WellFormedWebSocketKey(std::string_view key) {
    if (key.size() != 24 || key[22] != '=' || key[23] != '=') return false;
    for (std::size_t i = 0; i < 22; ++i) {
        const char c = key[i];
        const bool digit =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!digit) return false;
    }
    return key[21] == 'A' || key[21] == 'Q' || key[21] == 'g' || key[21] == 'w';
}

// What a refusal says in the log and the answer.
struct Refusal {
    http::status status;
    const char* kind;
    std::string text;
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(RoomServer& server, asio::ip::tcp::socket socket, std::string address)
        : server_(server), peer_(address), address_(address), stream_(std::move(socket)) {
        // The server calls this on shutdown, past the deadline or to make room: the pending operation
        // ends, then the session hands its socket back.
        id_ = server_.HttpSessionStarted(
            [this] {
                beast::error_code ec;
                stream_.cancel(ec);
            },
            std::move(address));
        born_ = server_.Now();
        beast::error_code ec;
        stream_.non_blocking(true, ec);
    }
    ~Session() {
        server_.HttpSessionEnded(id_);
        server_.ReleaseResponseBytes(reserved_);
    }

    // Waits for the next request head: the bytes already here (pipelined), then the socket's.
    void Read() {
        const double headSeconds = server_.HeadStarted(id_);
        headStart_ = server_.Now();
        const FrontSettings& front = server_.Front();
        headDeadline_ =
            std::min({headStart_ + headSeconds, headStart_ + front.httpIdleSeconds, born_ + front.httpLifetimeSeconds});
        ArmHead();
        if (!buffer_.empty()) {
            TryParse();
            return;
        }
        WaitReadable();
    }

private:
    // Before a kept-open connection's next request begins, its end is an idle connection's, not a refusal.
    void ArmHead() {
        const char* why = buffer_.empty() && answered_ > 0 ? "" : "request head deadline";
        if (headDeadline_ >= born_ + server_.Front().httpLifetimeSeconds) why = "page connection lifetime";
        server_.SetHttpDeadline(id_, headDeadline_, why);
    }

    void ArmWrite() {
        const FrontSettings& front = server_.Front();
        const double idle = server_.Now() + front.httpIdleSeconds;
        const double life = born_ + front.httpLifetimeSeconds;
        server_.SetHttpDeadline(id_, std::min(idle, life),
                                idle < life ? "page answer unread" : "page connection lifetime");
    }

    void WaitReadable() {
        stream_.async_wait(asio::ip::tcp::socket::wait_read,
                           [self = shared_from_this()](const beast::error_code& ec) { self->OnReadable(ec); });
    }

    void OnReadable(const beast::error_code& ec) {
        if (ec) {
            Shutdown();
            return;
        }
        const bool wasEmpty = buffer_.empty();
        const std::size_t want = std::min(kReadBytes, server_.ScratchSize());
        for (;;) {
            const ssize_t n = ::recv(stream_.native_handle(), server_.Scratch(), want, 0);
            if (n > 0) {
                buffer_.append(server_.Scratch(), static_cast<std::size_t>(n));
                break;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                WaitReadable();
                return;
            }
            // Hung up, also in the middle of a request: nobody is left to read an answer.
            Shutdown(true);
            return;
        }
        if (wasEmpty) ArmHead();
        TryParse();
    }

    void TryParse() {
        std::size_t used = 0;
        int status = 0;
        std::string reason;
        switch (head_.Parse(buffer_, server_.Front().maxHttpHeaderBytes, used, status, reason)) {
            case HttpRequestHead::Outcome::NeedMore: WaitReadable(); return;
            case HttpRequestHead::Outcome::Refused: {
                server_.HeadDone(id_);
                const char* kind = status == 414   ? "request line too long"
                                   : status == 431 ? "request headers too large"
                                   : status == 505 ? "http version"
                                                   : "bad request";
                head_ = HttpRequestHead();
                headOnly_ = false;
                Refuse({static_cast<http::status>(status), kind, reason});
                return;
            }
            case HttpRequestHead::Outcome::Done: break;
        }
        server_.HeadDone(id_);
        buffer_.erase(0, used);
        headOnly_ = head_.method == "HEAD";
        // Behind a trusted proxy the player is who the proxy says; a field that is not one address is
        // refused rather than guessed at.
        address_ = peer_;
        if (server_.TrustedProxy(peer_) && head_.Count("x-real-ip") > 0) {
            beast::error_code ec;
            const auto real = asio::ip::make_address(std::string(head_.Value("x-real-ip")), ec);
            if (ec || head_.Count("x-real-ip") != 1)
                return Refuse({http::status::bad_request, "bad request", "malformed X-Real-IP from the proxy"});
            address_ = real.is_v6() && real.to_v6().is_v4_mapped()
                           ? asio::ip::make_address_v4(asio::ip::v4_mapped, real.to_v6()).to_string()
                           : real.to_string();
        }
        Handle();
    }

    // The framing of the body, the Host field, the target's form; then the route and its methods.
    void Handle() {
        const bool body = HasBody();
        if (refused_) return;
        std::string_view target = head_.target;
        const std::size_t hosts = head_.Count("host");
        if (hosts > 1) return Refuse({http::status::bad_request, "bad request", "more than one Host field"});
        if (hosts == 0 && head_.minorVersion >= 1)
            return Refuse({http::status::bad_request, "bad request", "no Host field"});
        if (hosts == 1 && !WellFormedAuthority(head_.Value("host")))
            return Refuse({http::status::bad_request, "bad request", "malformed Host field"});
        std::string originForm;
        if (target.front() != '/') {
            // The absolute form: its authority stands for the Host field, its path and query are the target.
            std::size_t skip = StartsWithNoCase(target, "http://") ? 7 : StartsWithNoCase(target, "https://") ? 8 : 0;
            if (skip == 0) return Refuse({http::status::bad_request, "bad request", "malformed request target"});
            const std::string_view rest = target.substr(skip);
            const std::size_t end = rest.find_first_of("/?#");
            if (!WellFormedAuthority(rest.substr(0, end)))
                return Refuse({http::status::bad_request, "bad request", "malformed authority in the request target"});
            originForm = end == std::string_view::npos ? "/" : std::string(rest.substr(end));
            if (originForm.front() != '/') originForm.insert(originForm.begin(), '/');
            target = originForm;
        }
        if (!StaticFileServer::CanonicalPath(target, path_))
            return Refuse({http::status::bad_request, "bad request", "malformed path"});
        const std::size_t q = target.find('?');
        query_ = q == std::string_view::npos ? std::string() : std::string(target.substr(q, target.find('#', q) - q));

        const std::string& method = head_.method;
        const bool getOrHead = method == "GET" || method == "HEAD";
        const char* allow = "GET, HEAD";
        bool allowed = getOrHead;
        if (path_ == "/ws") {
            allow = "GET";
            allowed = method == "GET" || (method == "HEAD" && !WantsUpgrade());
        }
        if (!allowed) {
            keepAlive_ = !body && head_.KeepAlive();
            server_.NoteRefusal("method not allowed", address_, method + " " + path_);
            return SendText(http::status::method_not_allowed, "Method not allowed", keepAlive_, {{"Allow", allow}});
        }
        // No route takes a body; its bytes are not read, so the connection cannot go on after it.
        if (body) return Refuse({http::status::payload_too_large, "body not taken", "a request body"});
        keepAlive_ = head_.KeepAlive();

        if (path_ == "/ws") {
            if (WantsUpgrade()) return Upgrade();
            server_.NoteRefusal("upgrade required", address_, method + " /ws without an upgrade");
            return SendText(http::status::upgrade_required, "WebSocket upgrade expected", keepAlive_,
                            {{"Upgrade", "websocket"}, {"Connection", "Upgrade"}});
        }
        if (path_ == "/status" && Loopback(address_)) {
            // The server's own counters for the load tool on the same machine; nobody else sees them.
            auto response = std::make_shared<http::response<http::string_body>>(http::status::ok, 11);
            response->set(http::field::server, kServerName);
            response->set(http::field::content_type, "application/json");
            response->set(http::field::cache_control, "no-store");
            response->body() = server_.StatusJson();
            response->prepare_payload();
            return Write(response, keepAlive_);
        }
        if (path_ == "/ads" || path_.rfind("/ads/", 0) == 0) return SendAd();
        Serve();
    }

    // Transfer-Encoding and Content-Length as RFC 9112 6 says: a framing the server cannot be sure of
    // is refused with 400 and the connection closed, so that no body is read as the next request.
    bool HasBody() {
        refused_ = false;
        const std::size_t codingFields = head_.Count("transfer-encoding");
        const std::size_t lengthFields = head_.Count("content-length");
        if (codingFields > 0) {
            if (lengthFields > 0) {
                Refuse({http::status::bad_request, "bad request", "both Transfer-Encoding and Content-Length"});
                return refused_ = true;
            }
            if (head_.minorVersion == 0) {
                Refuse({http::status::bad_request, "bad request", "Transfer-Encoding in an HTTP/1.0 request"});
                return refused_ = true;
            }
            const std::vector<std::string> codings = head_.ListItems("transfer-encoding");
            std::size_t chunked = 0;
            for (const std::string& coding : codings) chunked += coding == "chunked" ? 1 : 0;
            if (codings.empty() || codings.back() != "chunked" || chunked != 1) {
                Refuse(
                    {http::status::bad_request, "bad request", "Transfer-Encoding whose last coding is not chunked"});
                return refused_ = true;
            }
            return true;
        }
        if (lengthFields == 0) return false;
        // Every value (also of a repeated field or a list) the same decimal number.
        std::string length;
        for (const auto& [name, value] : head_.fields) {
            if (name != "content-length") continue;
            std::string_view rest = value;
            for (;;) {
                const std::size_t comma = rest.find(',');
                std::string_view item = rest.substr(0, comma);
                while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
                while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
                const bool digits = !item.empty() && item.size() <= 18 &&
                                    std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
                if (!digits || (!length.empty() && item != length)) {
                    Refuse({http::status::bad_request, "bad request", "malformed Content-Length"});
                    return refused_ = true;
                }
                length = std::string(item);
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
        }
        return std::any_of(length.begin(), length.end(), [](char c) { return c != '0'; });
    }

    bool WantsUpgrade() const {
        return head_.HasToken("upgrade", "websocket") && head_.HasToken("connection", "upgrade");
    }

    void SendAd() {
        StaticResponse out = server_.Ads().Handle(head_.method, path_ + query_);
        keepAlive_ = keepAlive_ && out.status < 500;
        auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(out.status), 11);
        response->set(http::field::server, kServerName);
        for (const auto& [name, value] : out.headers) response->set(name, value);
        response->body() = std::move(out.body);
        if (out.status != 204) response->prepare_payload();
        Write(response, keepAlive_);
    }

    void Upgrade() {
        if (head_.minorVersion < 1)
            return Refuse({http::status::bad_request, "websocket handshake", "the upgrade needs HTTP/1.1"});
        if (head_.Count("sec-websocket-version") != 1 || head_.Value("sec-websocket-version") != "13") {
            server_.NoteRefusal("websocket handshake", address_, "Sec-WebSocket-Version not 13");
            keepAlive_ = false;
            return SendText(http::status::upgrade_required, "Only WebSocket version 13", false,
                            {{"Sec-WebSocket-Version", "13"}, {"Upgrade", "websocket"}, {"Connection", "Upgrade"}});
        }
        const std::string_view key = head_.Value("sec-websocket-key");
        if (head_.Count("sec-websocket-key") != 1 || !WellFormedWebSocketKey(key))
            return Refuse(
                {http::status::bad_request, "websocket handshake", "Sec-WebSocket-Key not one base64 of 16 bytes"});
        beast::websocket::detail::sec_ws_key_type keyValue;
        keyValue.assign(key.data(), key.size());
        beast::websocket::detail::sec_ws_accept_type accept;
        beast::websocket::detail::make_sec_ws_accept(accept, keyValue);

        auto response = std::make_shared<http::response<http::empty_body>>(http::status::switching_protocols, 11);
        response->set(http::field::server, kServerName);
        response->set(http::field::upgrade, "websocket");
        response->set(http::field::connection, "Upgrade");
        response->set(http::field::sec_websocket_accept, std::string_view(accept.data(), accept.size()));
        server_.CountHttpStatus(101);
        ArmWrite();
        http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
            if (ec) {
                self->Shutdown();
                return;
            }
            // Bytes the client sent right after its request belong to the WebSocket.
            self->server_.AdoptWebSocket(std::move(self->stream_), std::move(self->buffer_), self->address_);
        });
    }

    void Serve() {
        StaticRequest in;
        in.method = head_.method;
        in.target = head_.target;
        in.path = path_;
        in.ifNoneMatch = head_.Value("if-none-match");
        in.ifModifiedSince = head_.Value("if-modified-since");
        in.acceptEncoding = head_.Value("accept-encoding");
        in.bodyBudget = server_.ResponseBudget();
        StaticResponse out = server_.Files().Handle(in);
        if (out.status == 503) server_.CountBusyRefusal();
        const bool keepAlive = keepAlive_ && out.status < 500;

        if (out.shared) {
            // The loaded file's bytes go out as they are; the response holds only a reference.
            auto response = std::make_shared<http::response<http::span_body<const char>>>(http::status::ok, 11);
            response->set(http::field::server, kServerName);
            for (const auto& [name, value] : out.headers) response->set(name, value);
            response->body() = http::span_body<const char>::value_type(out.shared->data(), out.shared->size());
            response->prepare_payload();
            Write(response, keepAlive, std::move(out.shared));
            return;
        }
        auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(out.status), 11);
        response->set(http::field::server, kServerName);
        for (const auto& [name, value] : out.headers) response->set(name, value);
        if (out.status == 304) {
            response->body().clear();
        } else if (out.headOnly) {
            response->content_length(out.contentLength);
        } else {
            response->body() = std::move(out.body);
            response->prepare_payload();
        }
        Write(response, keepAlive);
    }

    // A request the server will not read on from: the answer says why, then the connection ends.
    void Refuse(const Refusal& refusal) {
        refused_ = true;
        server_.NoteRefusal(refusal.kind, address_,
                            std::to_string(static_cast<int>(refusal.status)) + ", " + refusal.text);
        std::string text = refusal.text;
        if (!text.empty())
            text[0] = static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : text[0]);
        SendText(refusal.status, text, false, {});
    }

    void SendText(http::status status, std::string_view text, bool keepAlive,
                  std::initializer_list<std::pair<const char*, const char*>> extra) {
        auto response = std::make_shared<http::response<http::string_body>>(status, 11);
        response->set(http::field::server, kServerName);
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->set(http::field::cache_control, "no-store");
        for (const auto& [name, value] : extra) response->set(name, value);
        response->body() = std::string(text) + "\n";
        response->prepare_payload();
        Write(response, keepAlive);
    }

    // `shared` keeps a loaded file's bytes alive until the write is done. The answer to HEAD keeps
    // every header of GET's, Content-Length too, and sends no body, whatever the route.
    template <class Response>
    void Write(const std::shared_ptr<Response>& response, bool keepAlive,
               std::shared_ptr<const std::string> shared = nullptr) {
        response->keep_alive(keepAlive);
        // An HTTP/1.0 client keeps the connection only when the answer says so.
        if (keepAlive && head_.minorVersion == 0) response->set(http::field::connection, "keep-alive");
        if (headOnly_) {
            if constexpr (std::is_same_v<Response, http::response<http::string_body>>) {
                response->body().clear();
            } else if constexpr (std::is_same_v<Response, http::response<http::span_body<const char>>>) {
                response->body() = http::span_body<const char>::value_type();
                shared.reset();
            }
        }
        // What the response holds of its own counts toward the server's cap on unsent bytes.
        std::size_t own = 512;
        for (const auto& field : *response) own += field.name_string().size() + field.value().size() + 4;
        if constexpr (std::is_same_v<Response, http::response<http::string_body>>) own += response->body().size();
        server_.ReleaseResponseBytes(reserved_);
        reserved_ = 0;
        ++answered_;
        if (!server_.ReserveResponseBytes(own)) {
            server_.CountBusyRefusal();
            server_.CountHttpStatus(503);
            server_.NoteRefusal("unsent answers cap", address_, "503");
            // Nothing reserved: the refusal is a few bytes, and the connection ends after it.
            static const std::string kBusy = "Server busy, try again shortly\n";
            auto busy =
                std::make_shared<http::response<http::span_body<const char>>>(http::status::service_unavailable, 11);
            busy->set(http::field::server, kServerName);
            busy->set(http::field::content_type, "text/plain; charset=utf-8");
            busy->set(http::field::retry_after, "5");
            busy->keep_alive(false);
            busy->body() = http::span_body<const char>::value_type(kBusy.data(), kBusy.size());
            busy->prepare_payload();
            if (headOnly_) busy->body() = http::span_body<const char>::value_type();
            ArmWrite();
            http::async_write(stream_, *busy,
                              [self = shared_from_this(), busy](beast::error_code, std::size_t) { self->Shutdown(); });
            return;
        }
        server_.CountHttpStatus(response->result_int());
        reserved_ = own;
        ArmWrite();
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response, keepAlive, shared](beast::error_code ec, std::size_t) {
                              self->server_.ReleaseResponseBytes(self->reserved_);
                              self->reserved_ = 0;
                              if (ec || !keepAlive) {
                                  self->Shutdown();
                                  return;
                              }
                              self->head_ = HttpRequestHead();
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
    std::string peer_;     // the socket's peer
    std::string address_;  // the player's: the peer, or what a trusted proxy in front says
    std::uint64_t id_ = 0;
    double born_ = 0;
    double headStart_ = 0;
    double headDeadline_ = 0;
    std::size_t reserved_ = 0;
    std::uint64_t answered_ = 0;
    bool keepAlive_ = false;
    bool headOnly_ = false;
    bool refused_ = false;
    asio::ip::tcp::socket stream_;
    std::string buffer_;  // bytes received and not yet taken (a partial head, or pipelined requests)
    HttpRequestHead head_;
    std::string path_;   // the target's path, decoded once (StaticFileServer::CanonicalPath)
    std::string query_;  // "?..." as sent, or empty
};

}  // namespace

// The shared_ptr must exist before Read, which calls shared_from_this. Afterwards the pending read
// alone keeps the Session alive.
void HttpSession::Start(RoomServer& server, asio::ip::tcp::socket socket, std::string address) {
    std::make_shared<Session>(server, std::move(socket), std::move(address))->Read();
}

}  // namespace vex::server
