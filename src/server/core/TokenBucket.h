#pragma once
// Per-connection message rate: `burst` tokens at most, refilled continuously. A message needs one token
// to be taken (Ready) and is then charged what it cost (Spend), which may leave the bucket in debt.
namespace vex::server {

class TokenBucket {
public:
    void Reset(double burst, double now) {
        tokens_ = burst;
        last_ = now;
    }
    bool Ready(double burst, double refillPerSecond, double now) {
        if (now > last_) {
            const double t = tokens_ + (now - last_) * refillPerSecond;
            tokens_ = t < burst ? t : burst;
            last_ = now;
        }
        return tokens_ >= 1.0;
    }
    // The debt is bounded so that one expensive message cannot lock a connection out for long.
    void Spend(double cost, double burst) {
        tokens_ -= cost;
        if (tokens_ < -burst) tokens_ = -burst;
    }
    bool Take(double burst, double refillPerSecond, double now) {
        if (!Ready(burst, refillPerSecond, now)) return false;
        Spend(1.0, burst);
        return true;
    }

private:
    double tokens_ = 0;
    double last_ = 0;
};

}  // namespace vex::server
