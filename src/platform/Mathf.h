#pragma once
#include <cmath>

namespace vex {

// Scalar helpers used by motions and tweens; float like the rest of the game code.
struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;

    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    // a + (b - a) * clamp01(t)
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static float MoveTowards(float cur, float target, float maxDelta) {
        if (std::fabs(target - cur) <= maxDelta) return target;
        return cur + (target > cur ? maxDelta : -maxDelta);
    }
    static float Abs(float v) { return std::fabs(v); }
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static float Sqrt(float v) { return std::sqrt(v); }
    static int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
    static int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
    // Wraps an angle into [0, 360).
    static float Repeat360(float deg) {
        // An angle in range or one step past it (the common case, a spin): fmod gives exactly
        // these, deg - 360 having no rounding there.
        if (deg >= 0.0f && deg < 360.0f) return deg;
        if (deg >= 360.0f && deg < 720.0f) return deg - 360.0f;
        float r = std::fmod(deg, 360.0f);
        if (r < 0) r += 360.0f;
        if (r >= 360.0f) r -= 360.0f;
        return r;
    }
    static bool Approximately(float a, float b) {
        return std::fabs(a - b) <= Max(1e-6f * Max(std::fabs(a), std::fabs(b)), 1e-6f);
    }
};

}  // namespace vex
