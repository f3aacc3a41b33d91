/*
 * Represents rotations as four floats and converts them to and from Euler angles and 3x3 matrices.
 * AngleAxis is the basic builder, and Euler multiplies three of its results. Interpolation rests
 * on Dot and normalized: Slerp falls back to Lerp for close rotations, and RotateTowards turns an
 * angle limit into a Slerp fraction. The rotation formulas assume unit length, which the
 * four-float constructor does not enforce.
 */
#pragma once
#include <cmath>

#include "platform/Mathf.h"
#include "platform/Vector3.h"

namespace vex {

// Unit quaternion rotation. Euler angles are in degrees and applied z, then x, then y
// (so a rotation about y turns a card edge-on to the screen).
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        Vector3 n = axis.normalized();
        // Quaternions store half the angle: 180 degrees about y gives roughly (0, 1, 0, 0).
        float h = degrees * Mathf::Deg2Rad * 0.5f;
        float s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }
    static Quaternion Euler(float ex, float ey, float ez) {
        // The rightmost factor acts first, which yields the z, x, y order; eulerAngles depends on
        // this same order.
        return AngleAxis(ey, {0, 1, 0}) * AngleAxis(ex, {1, 0, 0}) * AngleAxis(ez, {0, 0, 1});
    }
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }

    // Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const {
        float m[3][3];
        ToMatrix(m);
        // For this order the matrix entry m[1][2] equals minus the sine of the x angle.
        float sx = -m[1][2];
        // Rounding can push the sine just past 1, where asin would return NaN.
        sx = Mathf::Clamp(sx, -1.0f, 1.0f);
        float ex, ey, ez;
        // With x near 90 or -90 degrees, y and z turn about the same axis and only their
        // combination is known. Z is set to 0 and y takes it all: Euler(90, 50, 20) reads back as
        // about (90, 30, 0).
        if (std::fabs(sx) > 0.99999f) {
            ex = std::asin(sx);
            ey = std::atan2(-m[2][0], m[0][0]);
            ez = 0;
        } else {
            ex = std::asin(sx);
            ey = std::atan2(m[0][2], m[2][2]);
            ez = std::atan2(m[1][0], m[1][1]);
        }
        return {Mathf::Repeat360(ex * Mathf::Rad2Deg), Mathf::Repeat360(ey * Mathf::Rad2Deg),
                Mathf::Repeat360(ez * Mathf::Rad2Deg)};
    }

    // Row-major 3x3 rotation matrix.
    void ToMatrix(float m[3][3]) const {
        float xx = x * x, yy = y * y, zz = z * z;
        float xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
        m[0][0] = 1 - 2 * (yy + zz);
        m[0][1] = 2 * (xy - wz);
        m[0][2] = 2 * (xz + wy);
        m[1][0] = 2 * (xy + wz);
        m[1][1] = 1 - 2 * (xx + zz);
        m[1][2] = 2 * (yz - wx);
        m[2][0] = 2 * (xz - wy);
        m[2][1] = 2 * (yz + wx);
        m[2][2] = 1 - 2 * (xx + yy);
    }

    // The product a * b rotates by b first, then by a.
    Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    Vector3 operator*(Vector3 v) const {
        Vector3 u{x, y, z};
        // Rotates v with two cross products instead of building a matrix; correct only for a unit
        // quaternion.
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    // Exact comparison of components: q and -q are the same rotation yet compare unequal. Angle
    // treats them as equal.
    constexpr bool operator==(const Quaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const Quaternion& o) const { return !(*this == o); }

    Quaternion normalized() const {
        float m = std::sqrt(x * x + y * y + z * z + w * w);
        // A length near zero has no usable direction, so identity replaces a division by almost
        // nothing.
        if (m < 1e-12f) return identity();
        return {x / m, y / m, z / m, w / m};
    }
    static Quaternion Inverse(const Quaternion& q) { return Quaternion{-q.x, -q.y, -q.z, q.w}.normalized(); }
    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations.
    static float Angle(const Quaternion& a, const Quaternion& b) {
        float d = std::fabs(Dot(a, b));
        d = Mathf::Min(d, 1.0f);
        // Above this limit, about 0.16 degrees apart, the angle reads as exactly 0, which
        // RotateTowards uses as its arrival test.
        return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * Mathf::Rad2Deg;
    }
    // Normalised linear blend, taking the short way round; t clamped to 0..1.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
        t = Mathf::Clamp01(t);
        // Since b and -b are the same rotation, flipping the sign on a negative dot picks the
        // shorter arc.
        float s = Dot(a, b) < 0 ? -1.0f : 1.0f;
        return Quaternion{a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
                          a.w + (s * b.w - a.w) * t}
            .normalized();
    }
    // Spherical interpolation; t clamped to 0..1.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b0, float t) {
        t = Mathf::Clamp01(t);
        Quaternion b = b0;
        float d = Dot(a, b);
        if (d < 0) {
            d = -d;
            b = {-b.x, -b.y, -b.z, -b.w};
        }
        // For nearly equal rotations sin(th) approaches 0 and the divisions below lose precision,
        // while a linear blend is almost identical.
        if (d > 0.9995f) return Lerp(a, b, t);
        float th = std::acos(d);
        float s = std::sin(th);
        // The weights keep the turning speed even: at th = 60 degrees and t = 0.5 both are about
        // 0.577.
        float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
        return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
            .normalized();
    }
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
        float angle = Angle(from, to);
        // Lands exactly on the target and avoids dividing by zero below.
        if (angle == 0.0f) return to;
        // With 90 degrees to go and a limit of 30, t is 1/3; the cap at 1 prevents overshoot.
        return Slerp(from, to, Mathf::Min(1.0f, maxDegrees / angle));
    }
};

}  // namespace vex
