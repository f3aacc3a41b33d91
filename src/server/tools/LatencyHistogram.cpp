/*
 * Counts microsecond values in buckets that widen as the values grow, then reads quantiles back
 * from the counts. count_ is kept equal to the sum of the buckets, which the quantile walk relies
 * on. The encoded text holds only bucket numbers and counts, so both sides of an exchange need the
 * same bucket layout.
 */
#include "LatencyHistogram.h"

#include <bit>
#include <cstdlib>

namespace vex::server {

int LatencyHistogram::BucketOf(std::uint64_t v) {
    if (v < kSub) return static_cast<int>(v);
    const int shift = std::bit_width(v) - 7;  // v >> shift lands in [64, 128)
    // 1000 has a bit width of 10, so shift is 3, 1000 >> 3 is 125 and the bucket is 64 + 192 + 61
    // = 317. Values from 2^48 up share the last bucket.
    const int bucket = kSub + shift * kSub + static_cast<int>((v >> shift) - kSub);
    return bucket < kBuckets ? bucket : kBuckets - 1;
}

double LatencyHistogram::ValueOf(int bucket) {
    if (bucket < kSub) return bucket;
    const int shift = (bucket - kSub) / kSub;
    const std::uint64_t base = static_cast<std::uint64_t>(kSub + (bucket - kSub) % kSub) << shift;
    // Bucket 317 gives back 125 << 3 = 1000 plus half its width of 8, so 1004.
    return static_cast<double>(base) + static_cast<double>((std::uint64_t{1} << shift)) / 2.0;
}

void LatencyHistogram::Record(std::uint64_t micros) {
    ++buckets_[static_cast<std::size_t>(BucketOf(micros))];
    ++count_;
}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
    for (std::size_t i = 0; i < buckets_.size(); ++i) buckets_[i] += other.buckets_[i];
    count_ += other.count_;
}

double LatencyHistogram::QuantileMs(double q) const {
    if (count_ == 0) return 0;
    std::uint64_t rank = static_cast<std::uint64_t>(q * static_cast<double>(count_));
    // A q of 1 would give a rank one past the last sample.
    if (rank >= count_) rank = count_ - 1;
    std::uint64_t seen = 0;
    for (int i = 0; i < kBuckets; ++i) {
        seen += buckets_[static_cast<std::size_t>(i)];
        if (seen > rank) return ValueOf(i) / 1000.0;
    }
    return ValueOf(kBuckets - 1) / 1000.0;
}

std::string LatencyHistogram::Encode() const {
    std::string text;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        if (buckets_[i] == 0) continue;
        if (!text.empty()) text += ' ';
        text += std::to_string(i) + ":" + std::to_string(buckets_[i]);
    }
    return text;
}

// Adds to the counts already held, so decoding several texts in turn merges them; empty text
// succeeds and adds nothing.
bool LatencyHistogram::Decode(const std::string& text) {
    const char* p = text.c_str();
    while (*p != '\0') {
        char* end = nullptr;
        const unsigned long long bucket = std::strtoull(p, &end, 10);
        if (end == p || *end != ':' || bucket >= buckets_.size()) return false;
        p = end + 1;
        const unsigned long long n = std::strtoull(p, &end, 10);
        if (end == p) return false;
        buckets_[bucket] += n;
        count_ += n;
        p = end;
        while (*p == ' ') ++p;
    }
    return true;
}

}  // namespace vex::server
