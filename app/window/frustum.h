#pragma once
// What the camera can see, as the planes of its view volume: a body wholly outside them shades no pixel,
// and a software rasteriser would still run its every vertex through the shader to find that out.
#include <array>

#include "engine/math/matrix4x4.h"
#include "engine/math/vector.h"

namespace bumpa::window {

class Frustum {
public:
    /// The volume of `viewProj` (world to clip space, the clip volume -w..w on every axis).
    static Frustum Of(const engine::Matrix4x4& viewProj);
    /// False only when the sphere lies wholly outside one of the planes (a sphere near a corner may be
    /// kept though unseen: the test never drops what is seen).
    bool SeesSphere(engine::Vector3 center, float radius) const;

private:
    struct Plane {
        engine::Vector3 normal;  // unit, pointing inside
        float offset = 0;
    };
    std::array<Plane, 6> planes_{};
};

}  // namespace bumpa::window
