#pragma once
// Per-connection message rate: `burst` tokens at most, refilled continuously; one message takes one token.
namespace vex::server {

class TokenBucket {
public:
    void Reset(double burst, double now) {
        tokens_ = static_cast<float>(burst);
        last_ = now;
    }
    bool Take(double burst, double refillPerSecond, double now) {
        if (now > last_) {
            const double t = tokens_ + (now - last_) * refillPerSecond;
            tokens_ = static_cast<float>(t < burst ? t : burst);
            last_ = now;
        }
        if (tokens_ < 1.0f) return false;
        tokens_ -= 1.0f;
        return true;
    }

private:
    float tokens_ = 0;
    double last_ = 0;
};

}  // namespace vex::server
