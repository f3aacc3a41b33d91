#pragma once
// What the room core needs from the transport front: queue bytes on a connection, close a connection.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/network/Protocol.h"

namespace vex::server {

using ConnId = std::uint64_t;
// "No connection": used where a fan-out leaves nobody out. Every id a front hands out (0 included) is a
// real connection, so the sentinel is the one value no front can reach.
inline constexpr ConnId kNoConnection = ~ConnId{0};

// One encoded message. A message fanned out to several players is encoded once and the same bytes are
// handed to every recipient, so the front must keep the pointer (not copy) until the bytes are written.
using SharedBytes = std::shared_ptr<const std::string>;

class RoomSink {
public:
    virtual ~RoomSink() = default;

    // Queue one binary WebSocket message for a connection, in call order. Returns the number of bytes
    // queued on that connection and not yet written (this message included): the core closes a slow
    // reader whose backlog passes ServerSettings::maxBacklogBytes. A front that writes synchronously
    // returns 0.
    virtual std::size_t Send(ConnId conn, const SharedBytes& bytes) = 0;

    // Close a connection after the messages already queued on it are written (best effort), with a
    // WebSocket close code and a short reason (no private data). The core sends nothing more on it;
    // the front still calls RoomCore::Disconnect once the socket is gone.
    virtual void Close(ConnId conn, net::CloseCode code, std::string_view reason) = 0;
};

}  // namespace vex::server
