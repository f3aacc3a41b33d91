#pragma once
// The record of one streamed view for one streaming tick: written by the owner, read by the others in
// the same order.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/network/NetValue.h"

namespace vex::net {

class NetStream {
public:
    static NetStream Writer() { return NetStream(true, {}, 0); }
    static NetStream Reader(NetValues values, std::int32_t sender) {
        return NetStream(false, std::move(values), sender);
    }

    bool IsWriting() const { return writing_; }
    bool IsReading() const { return !writing_; }
    std::int32_t Sender() const { return sender_; }

    // Made in place: GCC 12 takes the move of a temporary variant that holds a number for a read
    // of its string member (a false "may be used uninitialized" at every caller).
    template <class T>
    void SendNext(T&& v) {
        values_.emplace_back(std::forward<T>(v));
    }
    // The next value, or nullptr when the record is used up.
    const NetValue* ReceiveNext() { return next_ < values_.size() ? &values_[next_++] : nullptr; }
    // The next value as a float (ints widen); `fallback` when missing or of another kind.
    float ReceiveFloat(float fallback = 0.0f) {
        const NetValue* v = ReceiveNext();
        if (v == nullptr) return fallback;
        if (const auto* f = std::get_if<float>(v)) return *f;
        if (const auto* i = std::get_if<std::int32_t>(v)) return static_cast<float>(*i);
        return fallback;
    }

    const NetValues& Values() const { return values_; }
    NetValues TakeValues() { return std::move(values_); }

private:
    NetStream(bool writing, NetValues values, std::int32_t sender)
        : writing_(writing), sender_(sender), values_(std::move(values)) {}
    bool writing_;
    std::int32_t sender_;
    NetValues values_;
    std::size_t next_ = 0;
};

class StreamObserver {
public:
    virtual ~StreamObserver() = default;
    // Called on the owner with a writing stream each streaming tick, and on the others with a reading one
    // for each record that arrives.
    virtual void OnSerializeView(NetStream& stream) = 0;
};

}  // namespace vex::net
