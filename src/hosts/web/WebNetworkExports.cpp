// The page's WebSockets hand their events over here, at the start of an animation frame and
// before the frame runs (js/socket.js). These only queue for the transport that opened the socket;
// its NetworkClient takes them in the frame. What comes for a socket no transport holds open is
// dropped.
#include <cstdint>

#include "hosts/web/WebTransport.h"

#define VEX_EXPORT(name) extern "C" __attribute__((export_name(name)))

// The most bytes a message from the server may have; the page refuses a longer one without
// copying it (and hands over only its length, which is refused here too).
VEX_EXPORT("vex_ws_max_message_bytes") uint32_t vex_ws_max_message_bytes() {
    return static_cast<uint32_t>(vex::WebTransport::kMaxMessageBytes);
}

VEX_EXPORT("vex_ws_opened") void vex_ws_opened(uint32_t socket) {
    if (vex::WebTransport* t = vex::WebTransport::ForSocket(socket)) t->PageOpened();
}

// Room for the next message or close reason: exactly `length` bytes, or 0 when the page must write
// nothing (a socket no transport holds open, or a message over the limit, which also ends the
// connection).
VEX_EXPORT("vex_ws_buffer") uintptr_t vex_ws_buffer(uint32_t socket, uint32_t length) {
    vex::WebTransport* t = vex::WebTransport::ForSocket(socket);
    return t ? reinterpret_cast<uintptr_t>(t->PageBuffer(length)) : 0;
}

VEX_EXPORT("vex_ws_message") void vex_ws_message(uint32_t socket, uint32_t length) {
    if (vex::WebTransport* t = vex::WebTransport::ForSocket(socket)) t->PageMessage(length);
}

// code 0: the connection broke or never opened; the buffer holds the reason in plain words.
VEX_EXPORT("vex_ws_closed") void vex_ws_closed(uint32_t socket, uint32_t code, uint32_t reasonLength) {
    if (vex::WebTransport* t = vex::WebTransport::ForSocket(socket))
        t->PageClosed(static_cast<uint16_t>(code > 0xffff ? 0 : code), reasonLength);
}
