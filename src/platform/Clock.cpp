#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace vex {

void Clock::SetFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds < 0.0001f ? 0.0001f : seconds; }

void Clock::SetTimeScale(float scale) { timeScale_ = scale > 0 ? scale : 0.0f; }

void Clock::BeginFrame(double realSeconds) {
    if (!(realSeconds > 0) || !std::isfinite(realSeconds)) realSeconds = 0;  // NaN, negative, infinite
    // Only game time is capped, so play does not leap after a stall; real time stays true, so a
    // real-time wait resumes after a long frame (a hidden tab).
    unscaledDeltaTime_ = realSeconds;
    deltaTime_ = std::min(realSeconds, kMaxRealDelta) * timeScale_;
    unscaledTime_ += realSeconds;
    time_ += deltaTime_;
    accumulator_ += deltaTime_;
    ++frameCount_;
    stepsThisFrame_ = 0;
}

bool Clock::TakeFixedStep() {
    if (timeScale_ <= 0) return false;
    // A tiny tolerance so that 0.01 s steps do not drift out of float sums of 1/60 s frames.
    double step = fixedDeltaTime_;
    if (stepsThisFrame_ >= kMaxFixedStepsPerFrame) {
        accumulator_ = 0;  // the host stalled: drop the backlog rather than spiral
        return false;
    }
    if (accumulator_ + 1e-9 < step) return false;
    accumulator_ -= step;
    if (accumulator_ < 0) accumulator_ = 0;
    fixedTime_ += step;
    ++stepsThisFrame_;
    inFixedStep_ = true;
    return true;
}

}  // namespace vex
