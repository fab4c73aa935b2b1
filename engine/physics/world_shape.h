#pragma once
// A collider's shape in world space, and the exact sweeps and overlaps the scene queries use. The shapes
// are kept in the form the tests need (a centre, an orientation, extents), so a cast against a box, a
// sphere or a capsule is a few lines of arithmetic rather than a general convex sweep.
#include <memory>
#include <optional>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

enum class ShapeKind { Box, Sphere, Capsule, Mesh };

struct Bounds3 {
    Vector3 min, max;
    bool Overlaps(const Bounds3& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
               min.z <= o.max.z && max.z >= o.min.z;
    }
    Bounds3 Expanded(float r) const { return {min - Vector3(r, r, r), max + Vector3(r, r, r)}; }
};

struct TriangleGrid;

struct WorldShape {
    ShapeKind kind = ShapeKind::Box;
    Vector3 center;
    Quaternion rotation;
    Vector3 halfExtents;             // box
    float radius = 0;                // sphere, capsule
    float halfSegment = 0;           // capsule: from the centre to each cap's centre
    int axis = 1;                    // capsule: 0 x, 1 y, 2 z (local)
    std::vector<Vector3> triangles;  // mesh: three world-space corners per triangle
    // Mesh: its triangles by cell over x and z, made once the shape has been swept a few times.
    mutable std::shared_ptr<const TriangleGrid> grid;
    mutable int sweeps = 0;

    Bounds3 Bounds() const;
    /// Capsule: the end points of its inner segment.
    void Segment(Vector3& a, Vector3& b) const;
};

struct ShapeHit {
    float distance = 0;
    Vector3 point;
    Vector3 normal;
};

/// The first contact of a sphere of `radius` (0: a ray) moving from `origin` along the unit `direction` up
/// to `maxDistance`. Nothing when the shape is not reached, or when the sphere already touches or is
/// inside the shape at its start (a start inside a solid is not a hit).
std::optional<ShapeHit> SweepSphere(const WorldShape& shape, Vector3 origin, Vector3 direction, float radius,
                                    float maxDistance);
/// Whether a sphere touches or overlaps the shape.
bool SphereOverlaps(const WorldShape& shape, Vector3 center, float radius);

namespace geometry {
Vector3 ClosestPointOnSegment(Vector3 p, Vector3 a, Vector3 b);
Vector3 ClosestPointOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c);
/// Ray (unit direction) against a sphere or a capsule; the entry distance when it enters from outside.
std::optional<float> RaySphere(Vector3 o, Vector3 d, Vector3 c, float r);
std::optional<float> RayCapsule(Vector3 o, Vector3 d, Vector3 a, Vector3 b, float r);
}  // namespace geometry

}  // namespace engine
