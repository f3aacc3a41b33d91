#include "hosts/web/WebTransport.h"

#include <unordered_map>
#include <utility>

#include "hosts/web/WebImports.h"

namespace vex {

namespace {
// The page's open sockets by number, each with the transport that opened it. Numbers are never
// reused, so what the page hands over for a closed socket finds no one.
std::unordered_map<uint32_t, WebTransport*>& Sockets() {
    static std::unordered_map<uint32_t, WebTransport*> sockets;
    return sockets;
}
uint32_t g_lastSocket = 0;
}  // namespace

WebTransport* WebTransport::ForSocket(uint32_t socket) {
    const auto it = Sockets().find(socket);
    return it == Sockets().end() ? nullptr : it->second;
}

void WebTransport::Open() {
    Close();
    events_.clear();
    socket_ = ++g_lastSocket;
    Sockets()[socket_] = this;
    if (url_.empty()) {
        vex_host_ws_open(socket_);
    } else {
        vex_host_ws_open_url(socket_, url_.data(), static_cast<uint32_t>(url_.size()));
    }
}

bool WebTransport::Retarget(std::string_view url) {
    // A socket address only: no credentials, nothing a page could be led to other than a room server.
    const bool scheme = url.rfind("ws://", 0) == 0 || url.rfind("wss://", 0) == 0;
    if (!scheme || url.size() > 2048 || url.find('@') != std::string_view::npos) return false;
    for (const char ch : url) {
        if (static_cast<unsigned char>(ch) <= 0x20 || static_cast<unsigned char>(ch) >= 0x7f) return false;
    }
    url_.assign(url);
    return true;
}

void WebTransport::Send(std::string_view bytes) {
    if (socket_) vex_host_ws_send(socket_, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void WebTransport::Close() {
    if (!socket_) return;
    const uint32_t socket = socket_;
    Forget();
    events_.clear();
    vex_host_ws_close(socket);
}

bool WebTransport::Poll(net::TransportEvent& out) {
    if (events_.empty()) return false;
    out = std::move(events_.front());
    events_.pop_front();
    return true;
}

void WebTransport::Forget() {
    Sockets().erase(socket_);
    socket_ = 0;
    inbox_.clear();
}

void WebTransport::Report(net::TransportEvent::Kind kind, std::string bytes, uint16_t code, std::string reason) {
    events_.push_back(net::TransportEvent{kind, std::move(bytes), code, std::move(reason)});
}

void WebTransport::Refuse(uint16_t code, std::string reason) {
    const uint32_t socket = socket_;
    Forget();
    Report(net::TransportEvent::Kind::Closed, {}, code, std::move(reason));
    vex_host_ws_close(socket);
}

void WebTransport::PageOpened() { Report(net::TransportEvent::Kind::Opened); }

char* WebTransport::PageBuffer(uint32_t length) {
    if (length > kMaxMessageBytes) {
        // Refused whole: the table cannot go on with a message missing, so the connection ends.
        Refuse(kTooBigCode, "refused a message of " + std::to_string(length) + " bytes from the server (the limit is " +
                                std::to_string(kMaxMessageBytes) + ")");
        return nullptr;
    }
    inbox_.assign(length, '\0');
    // A message of no bytes still gets an address (one the page writes nothing to).
    return inbox_.data();
}

void WebTransport::PageMessage(uint32_t length) {
    if (length != inbox_.size()) {
        // The page wrote another length than it asked room for: nothing of it is taken.
        Refuse(kProtocolErrorCode, "the page handed over " + std::to_string(length) + " bytes for a buffer of " +
                                       std::to_string(inbox_.size()));
        return;
    }
    Report(net::TransportEvent::Kind::Message, std::move(inbox_));
    inbox_.clear();
}

void WebTransport::PageClosed(uint16_t code, uint32_t reasonLength) {
    std::string reason = reasonLength == inbox_.size() ? std::move(inbox_) : std::string();
    Forget();
    Report(net::TransportEvent::Kind::Closed, {}, code, std::move(reason));
}

}  // namespace vex
