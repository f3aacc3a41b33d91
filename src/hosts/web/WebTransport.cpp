#include "hosts/web/WebTransport.h"

#include <utility>

#include "hosts/web/WebImports.h"

namespace vex {

void WebTransport::Open() {
    Close();
    open_ = true;
    events_.clear();
    vex_host_ws_open(++socket_);
}

void WebTransport::Send(std::string_view bytes) {
    if (open_) vex_host_ws_send(socket_, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void WebTransport::Close() {
    if (!open_) return;
    open_ = false;
    events_.clear();
    vex_host_ws_close(socket_);
}

bool WebTransport::Poll(net::TransportEvent& out) {
    if (events_.empty()) return false;
    out = std::move(events_.front());
    events_.pop_front();
    return true;
}

void WebTransport::Report(net::TransportEvent::Kind kind, std::string bytes, uint16_t code, std::string reason) {
    events_.push_back(net::TransportEvent{kind, std::move(bytes), code, std::move(reason)});
}

void WebTransport::PageOpened(uint32_t socket) {
    if (Current(socket)) Report(net::TransportEvent::Kind::Opened);
}

char* WebTransport::PageBuffer(uint32_t socket, uint32_t length) {
    if (!Current(socket)) return nullptr;
    if (length > kMaxMessageBytes) {
        // Refused whole: the table cannot go on with a message missing, so the connection ends.
        open_ = false;
        Report(net::TransportEvent::Kind::Closed, {}, kTooBigCode,
               "refused a message of " + std::to_string(length) + " bytes from the server (the limit is " +
                   std::to_string(kMaxMessageBytes) + ")");
        vex_host_ws_close(socket_);
        return nullptr;
    }
    inbox_.assign(length, '\0');
    // A message of no bytes still needs an address the page can write nothing to.
    return inbox_.data();
}

void WebTransport::PageMessage(uint32_t socket, uint32_t length) {
    if (!Current(socket)) return;
    if (length != inbox_.size()) {
        // The page wrote another length than it asked room for: nothing of it is taken.
        open_ = false;
        Report(net::TransportEvent::Kind::Closed, {}, kProtocolErrorCode,
               "the page handed over " + std::to_string(length) + " bytes for a buffer of " +
                   std::to_string(inbox_.size()));
        vex_host_ws_close(socket_);
        return;
    }
    Report(net::TransportEvent::Kind::Message, std::move(inbox_));
    inbox_.clear();
}

void WebTransport::PageClosed(uint32_t socket, uint16_t code, uint32_t reasonLength) {
    if (!Current(socket)) return;
    open_ = false;
    std::string reason = reasonLength == inbox_.size() ? std::move(inbox_) : std::string();
    inbox_.clear();
    Report(net::TransportEvent::Kind::Closed, {}, code, std::move(reason));
}

}  // namespace vex
