#include "platform/Clock.h"

namespace vex {

void Clock::SetFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds < 0.0001f ? 0.0001f : seconds; }

void Clock::SetTimeScale(float scale) { timeScale_ = scale > 0 ? scale : 0.0f; }

void Clock::BeginFrame(double realSeconds) {
    if (!(realSeconds > 0)) realSeconds = 0;  // also catches NaN
    if (realSeconds > kMaxRealDelta) realSeconds = kMaxRealDelta;
    unscaledDeltaTime_ = realSeconds;
    deltaTime_ = realSeconds * timeScale_;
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
