#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vex::server {

// Log-linear histogram of microseconds (64 steps per doubling, under 1.6 % error), cheap to record
// into and to merge.
class LatencyHistogram {
public:
    void Record(std::uint64_t micros);
    void Merge(const LatencyHistogram& other);
    std::uint64_t Count() const { return count_; }
    // Value at quantile q (0..1) in milliseconds; 0 when empty.
    double QuantileMs(double q) const;
    // "bucket:count ..." of the non-empty buckets, to pass a histogram between processes.
    std::string Encode() const;
    bool Decode(const std::string& text);

private:
    static constexpr int kSub = 64;
    static constexpr int kBuckets = kSub + 42 * kSub;
    static int BucketOf(std::uint64_t v);
    static double ValueOf(int bucket);

    std::array<std::uint64_t, kBuckets> buckets_{};
    std::uint64_t count_ = 0;
};

}  // namespace vex::server
