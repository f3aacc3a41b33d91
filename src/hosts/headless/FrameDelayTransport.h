#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "platform/network/Transport.h"

namespace vex {

// Holds every message of a transport, both ways, as a network with latency would; messages keep
// their order, as on one TCP connection (a message never overtakes the one before it, so a short
// delay after a long one waits for it). The delay of each message is drawn from a seed, either
// in frames of the owner's engine (AdvanceFrame once before each frame) or in seconds, uniform in
// delay ± jitter (SetSecondsDelay, then AdvanceTo with the clock before each frame). Tests may set
// `incomingFault` to lose or hold back chosen messages on their way in.
class FrameDelayTransport : public net::Transport {
public:
    // For each message that arrives: -1 loses it, N > 0 holds it (and, to keep the order, what
    // follows it) N frames longer (N × 1/60 s with a delay in seconds), 0 lets it through as usual.
    using Fault = std::function<int(std::string_view bytes)>;
    Fault incomingFault;

    FrameDelayTransport(std::unique_ptr<net::Transport> inner, std::uint64_t seed, int minDelayFrames,
                        int maxDelayFrames)
        : inner_(std::move(inner)),
          rng_(seed),
          minDelay_(minDelayFrames < 0 ? 0 : minDelayFrames),
          maxDelay_(maxDelayFrames < minDelay_ ? minDelay_ : maxDelayFrames) {}

    // Each message waits delay ± jitter seconds (uniform, never below 0) on each way.
    void SetSecondsDelay(double delaySeconds, double jitterSeconds) {
        seconds_ = true;
        delaySeconds_ = delaySeconds < 0 ? 0 : delaySeconds;
        jitterSeconds_ = jitterSeconds < 0 ? 0 : jitterSeconds;
    }

    void Open() override { inner_->Open(); }
    // A cluster's move reaches the real transport, as it would with no delay in between.
    bool Retarget(std::string_view url) override { return inner_->Retarget(url); }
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
            const double due = Due(lastIn_) + fault * (seconds_ ? 1.0 / 60 : 1.0);
            lastIn_ = due;
            in_.push_back({due, std::move(ev)});
        }
        if (in_.empty() || in_.front().due > now_) return false;
        out = std::move(in_.front().event);
        in_.pop_front();
        return true;
    }

    // Frame delays: one more frame of the owner has begun.
    void AdvanceFrame() {
        now_ += 1;
        Flush();
    }
    // Seconds delays: the owner's clock reads `now`.
    void AdvanceTo(double now) {
        if (now > now_) now_ = now;
        Flush();
    }

private:
    void Flush() {
        while (!out_.empty() && out_.front().due <= now_) {
            inner_->Send(out_.front().bytes);
            out_.pop_front();
        }
    }
    double Due(double& last) {
        double due = now_;
        if (seconds_) {
            const double wait =
                delaySeconds_ + std::uniform_real_distribution<double>(-jitterSeconds_, jitterSeconds_)(rng_);
            due += wait < 0 ? 0 : wait;
        } else {
            due += std::uniform_int_distribution<int>(minDelay_, maxDelay_)(rng_);
        }
        if (due < last) due = last;  // a stream keeps its order
        last = due;
        return due;
    }
    struct Out {
        double due;
        std::string bytes;
    };
    struct In {
        double due;
        net::TransportEvent event;
    };
    std::unique_ptr<net::Transport> inner_;
    std::mt19937_64 rng_;
    int minDelay_, maxDelay_;
    bool seconds_ = false;
    double delaySeconds_ = 0, jitterSeconds_ = 0;
    double now_ = 0, lastOut_ = 0, lastIn_ = 0;
    std::deque<Out> out_;
    std::deque<In> in_;
};

}  // namespace vex
