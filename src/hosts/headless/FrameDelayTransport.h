#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "platform/network/Transport.h"

namespace vex {

// Holds every message of a transport, both ways, for a number of frames drawn from a seed, as a
// network that is slow now and then would; messages keep their order. The owner calls
// AdvanceFrame once before each frame of its engine. Tests may set `incomingFault` to lose or hold
// back chosen messages on their way in.
class FrameDelayTransport : public net::Transport {
public:
    // For each message that arrives: -1 loses it, N > 0 holds it (and, to keep the order, what
    // follows it) N frames longer, 0 lets it through as usual.
    using Fault = std::function<int(std::string_view bytes)>;
    Fault incomingFault;

    FrameDelayTransport(std::unique_ptr<net::Transport> inner, std::uint64_t seed, int minDelayFrames,
                        int maxDelayFrames)
        : inner_(std::move(inner)),
          rng_(seed),
          minDelay_(minDelayFrames < 0 ? 0 : minDelayFrames),
          maxDelay_(maxDelayFrames < minDelay_ ? minDelay_ : maxDelayFrames) {}

    void Open() override { inner_->Open(); }
    void Send(std::string_view bytes) override { out_.push_back({Due(lastOut_), std::string(bytes)}); }
    void Close() override {
        out_.clear();
        in_.clear();
        inner_->Close();
    }
    bool Poll(net::TransportEvent& out) override {
        net::TransportEvent ev;
        while (inner_->Poll(ev)) {
            const int fault =
                incomingFault && ev.kind == net::TransportEvent::Kind::Message ? incomingFault(ev.bytes) : 0;
            if (fault < 0) continue;
            std::uint64_t due = Due(lastIn_) + static_cast<std::uint64_t>(fault);
            lastIn_ = due;
            in_.push_back({due, std::move(ev)});
        }
        if (in_.empty() || in_.front().due > frame_) return false;
        out = std::move(in_.front().event);
        in_.pop_front();
        return true;
    }

    void AdvanceFrame() {
        ++frame_;
        while (!out_.empty() && out_.front().due <= frame_) {
            inner_->Send(out_.front().bytes);
            out_.pop_front();
        }
    }

private:
    std::uint64_t Due(std::uint64_t& last) {
        std::uint64_t due = frame_ + std::uniform_int_distribution<int>(minDelay_, maxDelay_)(rng_);
        if (due < last) due = last;  // a stream keeps its order
        last = due;
        return due;
    }
    struct Out {
        std::uint64_t due;
        std::string bytes;
    };
    struct In {
        std::uint64_t due;
        net::TransportEvent event;
    };
    std::unique_ptr<net::Transport> inner_;
    std::mt19937_64 rng_;
    int minDelay_, maxDelay_;
    std::uint64_t frame_ = 0, lastOut_ = 0, lastIn_ = 0;
    std::deque<Out> out_;
    std::deque<In> in_;
};

}  // namespace vex
