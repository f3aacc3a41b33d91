#pragma once
#include <cstdint>
#include <memory>

#include "platform/network/Transport.h"

namespace vex {

// Counts the messages and bytes that pass a transport, both ways, for the figures of a match. Every
// operation of the transport passes through to the wrapped one (a cluster's move needs Retarget).
class MeteredTransport : public net::Transport {
public:
    struct Counts {
        std::uint64_t messagesSent = 0, bytesSent = 0, messagesReceived = 0, bytesReceived = 0;
    };

    // Takes sole ownership of the inner transport, which must not be null because every call is
    // forwarded to it unchecked.
    explicit MeteredTransport(std::unique_ptr<net::Transport> inner) : inner_(std::move(inner)) {}

    void Open() override { inner_->Open(); }
    void Send(std::string_view bytes) override {
        ++counts_.messagesSent;
        counts_.bytesSent += bytes.size();
        inner_->Send(bytes);
    }
    void Close() override { inner_->Close(); }
    bool Retarget(std::string_view url) override { return inner_->Retarget(url); }
    bool Poll(net::TransportEvent& out) override {
        if (!inner_->Poll(out)) return false;
        if (out.kind == net::TransportEvent::Kind::Message) {
            ++counts_.messagesReceived;
            counts_.bytesReceived += out.bytes.size();
        }
        return true;
    }

    const Counts& counts() const { return counts_; }

private:
    std::unique_ptr<net::Transport> inner_;
    Counts counts_;
};

}  // namespace vex
