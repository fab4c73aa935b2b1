/*
 * Builds projections, inverts matrices through glm and applies them to points and directions.
 */
#include "engine/math/matrix4x4.h"

#include <cmath>
#include <cstring>
#include <glm/glm.hpp>

#include "engine/math/mathf.h"

namespace engine {

Matrix4x4 Matrix4x4::Perspective(float fovY, float aspect, float n, float f) {
    float t = 1.0f / std::tan(fovY * mathf::kDeg2Rad * 0.5f);
    Matrix4x4 out;
    out.m.fill(0);
    out.At(0, 0) = t / aspect;
    out.At(1, 1) = t;
    // With n = 1 and f = 3 the two depth terms are 2 and -3: z = 1 gives -1 / 1 = -1, and z = 3
    // gives 3 / 3 = 1.
    out.At(2, 2) = (f + n) / (f - n);
    out.At(2, 3) = -2.0f * f * n / (f - n);
    // Copies view z into w for the perspective divide; positive because forward is +z.
    out.At(3, 2) = 1.0f;
    return out;
}

Matrix4x4 Matrix4x4::Inverse() const {
    glm::mat4 g;
    // Both types are column-major, so the floats copy across without transposing.
    std::memcpy(&g[0][0], m.data(), sizeof m);
    g = glm::inverse(g);
    Matrix4x4 out;
    std::memcpy(out.m.data(), &g[0][0], sizeof m);
    return out;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    float x = At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3);
    float y = At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3);
    float z = At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3);
    float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
    // Avoids dividing by zero for a point level with the eye.
    if (std::fabs(w) < 1e-12f) w = 1e-12f;
    return {x / w, y / w, z / w};
}

// Leaves out the translation column and the divide, as suits a direction.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z,
            At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
            At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

}  // namespace engine
