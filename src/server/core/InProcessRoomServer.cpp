/*
 * Carries traffic between in-process links and the room core through one queue of timed events.
 * Client calls only append to it; Advance moves the clock, runs what is due in order and ticks the
 * core. The core answers through Send and Close, which deliver directly at zero latency and
 * otherwise queue too. Two maps, link to id and id to link, are changed together, and an event
 * whose link has gone is dropped on delivery.
 */
#include "server/core/InProcessRoomServer.h"

namespace vex::server {

InProcessRoomServer::InProcessRoomServer(ServerSettings settings) : core_(std::move(settings), *this) {}

InProcessRoomServer::~InProcessRoomServer() {
    // Transports may outlive the server; they must not call back into it.
    for (auto& [t, id] : byTransport_)
        t->HostClose(static_cast<std::uint16_t>(net::CloseCode::GoingAway), "server stopped");
}

// The id is mapped at once, so the client may send before its Connect has run; the queue order
// still lets the core see Connect first.
void InProcessRoomServer::ClientOpened(net::InProcessLink& link) {
    const ConnId id = nextId_++;
    byTransport_[&link] = id;
    byConn_[id] = &link;
    queue_.push_back({now_ + latency_, Kind::Connect, id, {}, nullptr});
}

void InProcessRoomServer::ClientSent(net::InProcessLink& link, std::string_view bytes) {
    const auto it = byTransport_.find(&link);
    if (it == byTransport_.end()) return;
    queue_.push_back({now_ + latency_, Kind::Message, it->second, std::string(bytes), nullptr});
}

// Unmapping now stops deliveries to this link immediately, while the core learns of it only after
// the latency.
void InProcessRoomServer::ClientClosed(net::InProcessLink& link) {
    const auto it = byTransport_.find(&link);
    if (it == byTransport_.end()) return;
    const ConnId id = it->second;
    byTransport_.erase(it);
    byConn_.erase(id);
    queue_.push_back({now_ + latency_, Kind::Disconnect, id, {}, nullptr});
}

std::size_t InProcessRoomServer::Send(ConnId conn, const SharedBytes& bytes) {
    const auto it = byConn_.find(conn);
    if (it == byConn_.end()) return 0;
    if (latency_ <= 0) {
        it->second->HostDeliver(*bytes);
    } else {
        queue_.push_back({now_ + latency_, Kind::ToClientMessage, conn, {}, bytes});
    }
    // What the client has not read yet is this connection's backlog.
    return it->second->QueuedBytes() + (latency_ > 0 ? bytes->size() : 0);
}

void InProcessRoomServer::Close(ConnId conn, net::CloseCode code, std::string_view reason) {
    // Recorded even when the link is already gone, so that the core still gets its Disconnect.
    // That comes right after the current event, whereas the client sees the close one latency
    // later.
    closedByCore_.push_back(conn);
    const auto it = byConn_.find(conn);
    if (it == byConn_.end()) return;
    Pending p{
        now_ + latency_, Kind::ToClientClose, conn, std::string(reason), nullptr, static_cast<std::uint16_t>(code)};
    if (latency_ <= 0) {
        Run(p);
    } else {
        queue_.push_back(std::move(p));
    }
}

void InProcessRoomServer::Run(Pending& p) {
    switch (p.kind) {
        case Kind::Connect: {
            const auto it = byConn_.find(p.conn);
            if (it == byConn_.end()) {
                return;  // the client gave up before the connection arrived
            }
            // Accepted first, because at zero latency whatever the core sends from within Connect
            // reaches the link directly.
            it->second->HostAccept();
            core_.Connect(p.conn, now_, peer_);
            break;
        }
        case Kind::Message: core_.OnMessage(p.conn, p.bytes, now_); break;
        case Kind::Disconnect: core_.Disconnect(p.conn, now_); break;
        case Kind::ToClientMessage:
            if (const auto it = byConn_.find(p.conn); it != byConn_.end()) it->second->HostDeliver(*p.shared);
            break;
        case Kind::ToClientClose:
            if (const auto it = byConn_.find(p.conn); it != byConn_.end()) {
                net::InProcessLink* t = it->second;
                // Unmapped before HostClose, so a ClientClosed arriving from inside that call
                // finds nothing and queues no second Disconnect.
                byTransport_.erase(t);
                byConn_.erase(it);
                t->HostClose(p.code, p.bytes);
            }
            break;
    }
}

void InProcessRoomServer::FinishClosed() {
    while (!closedByCore_.empty()) {
        std::vector<ConnId> batch;
        // Disconnect may make the core close further connections; swapping keeps those additions
        // out of the loop below, and the outer loop picks them up.
        batch.swap(closedByCore_);
        for (const ConnId id : batch) core_.Disconnect(id, now_);
    }
}

void InProcessRoomServer::Advance(double now) {
    if (now > now_) now_ = now;
    while (!queue_.empty() && queue_.front().due <= now_) {
        // Taken off the queue before it runs, since running it may append new events.
        Pending p = std::move(queue_.front());
        queue_.pop_front();
        Run(p);
        FinishClosed();
    }
    if (now_ >= nextTick_) {
        // Counted from the current time, so missed ticks are not made up: a jump from 1.0 to 5.0
        // ticks once, and the next is due at 5.1.
        nextTick_ = now_ + 0.1;
        core_.Tick(now_);
        FinishClosed();
    }
}

}  // namespace vex::server
