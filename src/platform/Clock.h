#pragma once
#include <cstdint>

namespace vex {

// The engine's clock: one frame at a time from the host's real seconds (see docs/platform.md).
class Clock {
public:
    static constexpr double kMaxRealDelta = 1.0 / 3.0;  // game time of a longer host frame is cut to this
    static constexpr float kDefaultFixedDeltaTime = 0.01f;
    static constexpr int kMaxFixedStepsPerFrame = 2000;

    // Game seconds of this frame (real seconds capped, times the time scale). Inside a fixed
    // step callback it reads the fixed step length, so motion code can use either.
    // unscaledDeltaTime is the real seconds of the frame, not capped.
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : static_cast<float>(deltaTime_); }
    float unscaledDeltaTime() const { return static_cast<float>(unscaledDeltaTime_); }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    // Takes effect from the next fixed step; values below 0.0001 s are raised to it.
    void SetFixedDeltaTime(float seconds);
    float timeScale() const { return timeScale_; }
    // Negative values count as 0.
    void SetTimeScale(float scale);

    // Game seconds since the engine started (sum of deltaTime).
    double time() const { return time_; }
    // Real seconds since the engine started (sum of host frame times).
    double unscaledTime() const { return unscaledTime_; }
    // Game time of the current (or last) fixed step.
    double fixedTime() const { return fixedTime_; }
    // Game seconds since the current scene was loaded.
    float timeSinceLevelLoad() const { return static_cast<float>(time_ - levelLoadTime_); }
    // Frames begun so far (1 during the first frame).
    uint64_t frameCount() const { return frameCount_; }
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    bool inFixedStep() const { return inFixedStep_; }

    // Engine side.
    void BeginFrame(double realSeconds);
    // True while the accumulator holds a step; takes it and marks "inside a fixed step".
    bool TakeFixedStep();
    void EndFixedStep() { inFixedStep_ = false; }
    void MarkLevelLoaded() { levelLoadTime_ = time_; }

private:
    double deltaTime_ = 0, unscaledDeltaTime_ = 0;
    double time_ = 0, unscaledTime_ = 0, fixedTime_ = 0, levelLoadTime_ = 0;
    double accumulator_ = 0;
    float fixedDeltaTime_ = kDefaultFixedDeltaTime;
    float timeScale_ = 1;
    uint64_t frameCount_ = 0;
    int targetFrameRate_ = 60;
    int stepsThisFrame_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace vex
