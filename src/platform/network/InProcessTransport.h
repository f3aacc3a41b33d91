#pragma once
// A transport whose far end lives in the same process (the room core in tests and in the headless
// host). The far end implements InProcessHost and answers through the Host* functions; events queue
// up here until the client polls them.
#include <cstddef>
#include <deque>
#include <string_view>

#include "platform/network/InProcessLink.h"
#include "platform/network/Transport.h"

namespace vex::net {

class InProcessTransport : public Transport, public InProcessLink {
public:
    explicit InProcessTransport(InProcessHost& host) : host_(host) {}
    ~InProcessTransport() override { Close(); }
    InProcessTransport(const InProcessTransport&) = delete;
    InProcessTransport& operator=(const InProcessTransport&) = delete;

    void Open() override {
        Close();
        open_ = true;
        host_.ClientOpened(*this);
    }
    void Send(std::string_view bytes) override {
        if (open_) host_.ClientSent(*this, bytes);
    }
    void Close() override {
        if (!open_) return;
        open_ = false;
        events_.clear();
        queuedBytes_ = 0;
        host_.ClientClosed(*this);
    }
    bool Poll(TransportEvent& out) override {
        if (events_.empty()) return false;
        out = std::move(events_.front());
        events_.pop_front();
        queuedBytes_ -= out.bytes.size();
        return true;
    }

    // Far-end side.
    bool IsOpen() const override { return open_; }
    std::size_t QueuedBytes() const override { return queuedBytes_; }
    void HostAccept() override {
        if (open_) events_.push_back(TransportEvent{TransportEvent::Kind::Opened, {}, 0, {}});
    }
    void HostDeliver(std::string_view bytes) override {
        if (!open_) return;
        events_.push_back(TransportEvent{TransportEvent::Kind::Message, std::string(bytes), 0, {}});
        queuedBytes_ += bytes.size();
    }
    void HostClose(std::uint16_t code, std::string_view reason) override {
        if (!open_) return;
        open_ = false;
        events_.push_back(TransportEvent{TransportEvent::Kind::Closed, {}, code, std::string(reason)});
    }

private:
    InProcessHost& host_;
    bool open_ = false;
    std::deque<TransportEvent> events_;
    std::size_t queuedBytes_ = 0;
};

}  // namespace vex::net
