/*
 * A plain colour value with component-wise arithmetic, on which Distance and Lerp are built.
 * Nothing clamps the components, so sums and differences may leave 0..1.
 */
#pragma once
#include <cmath>

#include "platform/Mathf.h"

namespace vex {

// Linear RGBA, each 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    // Transparent black, so a Lerp from here to white passes through half-transparent grey, (0.5,
    // 0.5, 0.5, 0.5), at its midpoint.
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    // From 0..255 components.
    static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }

    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    // Exact float comparison; use Distance with a threshold for computed colours.
    constexpr bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color& o) const { return !(*this == o); }

    // Euclidean distance over the four components (used by tween thresholds).
    static float Distance(Color x, Color y) {
        Color d = x - y;
        // Alpha counts like the others: black to white is sqrt(3), about 1.73, while clear to
        // white is 2.
        return std::sqrt(d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a);
    }
    static Color Lerp(Color x, Color y, float t) {
        // Progress outside 0..1 yields an end colour instead of overshooting.
        t = Mathf::Clamp01(t);
        return x + (y - x) * t;
    }
};

}  // namespace vex
