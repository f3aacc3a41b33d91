/*
 * Builds, chains, applies and inverts affine transforms. TRS takes its rotation from the
 * quaternion's matrix, and in a product the right-hand transform acts first. The operations fill
 * only the top three rows and rely on the default initialiser for the last one.
 */
#pragma once
#include "platform/Quaternion.h"
#include "platform/Vector3.h"

namespace vex {

// Affine transform, row-major; the last row is always 0 0 0 1.
struct Matrix4x4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4x4 identity() { return {}; }
    static Matrix4x4 TRS(Vector3 t, const Quaternion& r, Vector3 s) {
        Matrix4x4 o;
        float rm[3][3];
        r.ToMatrix(rm);
        for (int i = 0; i < 3; ++i) {
            // Scaling whole columns applies the scale before the rotation, along the object's own
            // axes.
            o.m[i][0] = rm[i][0] * s.x;
            o.m[i][1] = rm[i][1] * s.y;
            o.m[i][2] = rm[i][2] * s.z;
        }
        o.m[0][3] = t.x;
        o.m[1][3] = t.y;
        o.m[2][3] = t.z;
        return o;
    }
    Matrix4x4 operator*(const Matrix4x4& b) const {
        Matrix4x4 o;
        // Because b's last row is 0 0 0 1, this matrix's translation enters column 3 alone and row
        // 3 needs no work.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                o.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j] + (j == 3 ? m[i][3] : 0.0f);
        return o;
    }
    Vector3 MultiplyPoint(Vector3 p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
    // Leaves out the translation, so directions and offsets turn and scale but do not shift.
    Vector3 MultiplyVector(Vector3 v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    Vector3 translation() const { return {m[0][3], m[1][3], m[2][3]}; }
    // Inverse of the affine transform (a singular one, e.g. zero scale, gives identity).
    Matrix4x4 inverse() const {
        float a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2], g = m[2][0], h = m[2][1],
              i = m[2][2];
        float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
        float det = a * A + b * B + c * C;
        Matrix4x4 o;
        // A uniform scale of 1e-7 has a determinant of about 1e-21 and already counts as singular
        // here.
        if (det > -1e-20f && det < 1e-20f) return o;
        float inv = 1.0f / det;
        o.m[0][0] = A * inv;
        o.m[0][1] = -(b * i - c * h) * inv;
        o.m[0][2] = (b * f - c * e) * inv;
        o.m[1][0] = B * inv;
        o.m[1][1] = (a * i - c * g) * inv;
        o.m[1][2] = -(a * f - c * d) * inv;
        o.m[2][0] = C * inv;
        o.m[2][1] = -(a * h - b * g) * inv;
        o.m[2][2] = (a * e - b * d) * inv;
        Vector3 t = translation();
        // Undoes the translation after the 3x3 part is inverted: scale 2 with shift 10 becomes
        // scale 0.5 with shift -5.
        for (int r = 0; r < 3; ++r) o.m[r][3] = -(o.m[r][0] * t.x + o.m[r][1] * t.y + o.m[r][2] * t.z);
        return o;
    }
};

}  // namespace vex
