#include "app/window/frustum.h"

#include <cmath>

namespace bumpa::window {

Frustum Frustum::Of(const engine::Matrix4x4& m) {
    // A point is inside where -w <= x, y, z <= w: each bound is the last row plus or minus another row.
    Frustum f;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            float sign = side == 0 ? 1.0f : -1.0f;
            engine::Vector3 n{m.At(3, 0) + sign * m.At(axis, 0), m.At(3, 1) + sign * m.At(axis, 1),
                              m.At(3, 2) + sign * m.At(axis, 2)};
            float d = m.At(3, 3) + sign * m.At(axis, 3);
            float length = n.Magnitude();
            Plane& p = f.planes_[size_t(axis * 2 + side)];
            if (length > 0) p = {n / length, d / length};
        }
    return f;
}

bool Frustum::SeesSphere(engine::Vector3 center, float radius) const {
    for (const Plane& p : planes_)
        if (engine::Vector3::Dot(p.normal, center) + p.offset < -radius) return false;
    return true;
}

}  // namespace bumpa::window
