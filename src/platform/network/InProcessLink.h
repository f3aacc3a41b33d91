#pragma once
// Both ends of an in-process connection, as the room core's in-process server and the client's
// in-process transport see each other. The server side needs only this header, never a client
// transport.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vex::net {

// The far end's handle on one client connection.
class InProcessLink {
public:
    virtual bool IsOpen() const = 0;
    // Bytes delivered that the client has not read yet.
    virtual std::size_t QueuedBytes() const = 0;
    virtual void HostAccept() = 0;
    virtual void HostDeliver(std::string_view bytes) = 0;
    // The far end closed: the client sees Closed after what is already queued; no ClientClosed follows.
    virtual void HostClose(std::uint16_t code, std::string_view reason) = 0;

protected:
    ~InProcessLink() = default;
};

// The far end: told when a client opens, sends and closes.
class InProcessHost {
public:
    virtual ~InProcessHost() = default;
    virtual void ClientOpened(InProcessLink& link) = 0;
    virtual void ClientSent(InProcessLink& link, std::string_view bytes) = 0;
    virtual void ClientClosed(InProcessLink& link) = 0;
};

}  // namespace vex::net
