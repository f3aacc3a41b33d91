// The page's WebSocket hands its events over here, at the start of an animation frame and before
// the frame runs (js/socket.js). These only queue for NetworkClient, which takes them in the frame.
#include <cstdint>

#include "hosts/web/WebHost.h"

#define VEX_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {
vex::WebTransport* Transport() {
    vex::WebHost* host = vex::ActiveWebHost();
    return host ? &host->transport() : nullptr;
}
}  // namespace

// The most bytes a message from the server may have; the page refuses a longer one without
// copying it (and hands over only its length, which is refused here too).
VEX_EXPORT("vex_ws_max_message_bytes") uint32_t vex_ws_max_message_bytes() {
    return static_cast<uint32_t>(vex::WebTransport::kMaxMessageBytes);
}

VEX_EXPORT("vex_ws_opened") void vex_ws_opened(uint32_t socket) {
    if (vex::WebTransport* t = Transport()) t->PageOpened(socket);
}

// Room for the next message or close reason: exactly `length` bytes, or 0 when the page must write
// nothing (a stale socket, or a message over the limit, which also ends the connection).
VEX_EXPORT("vex_ws_buffer") uintptr_t vex_ws_buffer(uint32_t socket, uint32_t length) {
    vex::WebTransport* t = Transport();
    return t ? reinterpret_cast<uintptr_t>(t->PageBuffer(socket, length)) : 0;
}

VEX_EXPORT("vex_ws_message") void vex_ws_message(uint32_t socket, uint32_t length) {
    if (vex::WebTransport* t = Transport()) t->PageMessage(socket, length);
}

// code 0: the connection broke or never opened; the buffer holds the reason in plain words.
VEX_EXPORT("vex_ws_closed") void vex_ws_closed(uint32_t socket, uint32_t code, uint32_t reasonLength) {
    if (vex::WebTransport* t = Transport())
        t->PageClosed(socket, static_cast<uint16_t>(code > 0xffff ? 0 : code), reasonLength);
}
