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
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    /// Perspective projection; depth from near to far maps to -1..1.
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float nearClip, float farClip);
    Matrix4x4 operator*(const Matrix4x4& o) const;
    Matrix4x4 Inverse() const;
    Vector3 MultiplyPoint(Vector3 p) const;  // with the perspective divide
    Vector3 MultiplyVector(Vector3 v) const;
};

}  // namespace engine
