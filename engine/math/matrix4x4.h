#pragma once
// A 4×4 matrix for the renderer and for projections, column-major like OpenGL, in the engine's
// left-handed convention (view space: x right, y up, z forward).
#include <array>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

struct Matrix4x4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }

    static Matrix4x4 Identity() { return {}; }
    // TRS and the product are built on every transform's recompute: inline, with each operation and its
    // order as written, so the bits are those of a call.
    static Matrix4x4 TRS(Vector3 p, Quaternion r, Vector3 s) {
        Vector3 x = r * Vector3::Right() * s.x, y = r * Vector3::Up() * s.y, z = r * Vector3::Forward() * s.z;
        Matrix4x4 out;
        out.m = {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, p.x, p.y, p.z, 1};
        return out;
    }
    /// Perspective projection; depth from near to far maps to -1..1.
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float nearClip, float farClip);
    Matrix4x4 operator*(const Matrix4x4& o) const {
        Matrix4x4 out;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                float sum = 0;
                for (int k = 0; k < 4; ++k) sum += At(r, k) * o.At(k, c);
                out.At(r, c) = sum;
            }
        return out;
    }
    Matrix4x4 Inverse() const;
    Vector3 MultiplyPoint(Vector3 p) const;  // with the perspective divide
    Vector3 MultiplyVector(Vector3 v) const;
};

}  // namespace engine
