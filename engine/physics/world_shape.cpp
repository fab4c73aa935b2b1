/*
 * Answers sphere sweeps and overlap tests against a single world-space shape. `SweepSphere` and
 * `SphereOverlaps` branch on the shape's kind; the sweeps shrink the moving sphere to a ray and
 * grow the shape by its radius instead, then lean on the ray and closest-point helpers in
 * `geometry`. Large meshes are first narrowed to nearby triangles through a grid built on demand.
 * That grid, its working list and the sweep counter are written through a const shape, so sweeps
 * of one mesh must take turns, and the grid is not rebuilt if the triangles change later.
 */
#include "engine/physics/world_shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Below this a direction counts as parallel to a box's faces or a triangle's plane, which keeps
// the divisions by it in range.
constexpr float kEpsilon = 1e-6f;

float Component(Vector3 v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
void SetComponent(Vector3& v, int i, float value) {
    (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = value;
}
Vector3 Clamp(Vector3 p, Vector3 h) {
    return {std::clamp(p.x, -h.x, h.x), std::clamp(p.y, -h.y, h.y), std::clamp(p.z, -h.z, h.z)};
}
// Keeps the smaller distance; an empty `t` changes nothing, and a tie keeps the earlier one.
void Keep(std::optional<float>& best, std::optional<float> t) {
    if (t && (!best || *t < *best)) best = t;
}

// Works in the box's own frame, where its faces are square to the axes. Rotation keeps lengths, so
// distances along the ray need no conversion back; only the point and the normal do.
std::optional<ShapeHit> SweepBox(const WorldShape& s, Vector3 origin, Vector3 dir, float r, float maxDist) {
    Quaternion inv = s.rotation.Inverse();
    Vector3 o = inv * (origin - s.center);
    Vector3 d = inv * dir;
    Vector3 h = s.halfExtents;
    if ((o - Clamp(o, h)).Magnitude() <= r) return std::nullopt;

    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    int enterAxis = 0;
    float enterSign = 1;
    for (int i = 0; i < 3; ++i) {
        // The box is grown by the radius on each side. That is exact over the faces but too large
        // at edges and corners, where the true grown shape is rounded; the edge pass below
        // corrects for it.
        float oi = Component(o, i), di = Component(d, i), ei = Component(h, i) + r;
        if (std::fabs(di) < kEpsilon) {
            // A ray parallel to these two faces either misses for good or is between them
            // throughout and sets no limit.
            if (std::fabs(oi) > ei) return std::nullopt;
            continue;
        }
        float t1 = (-ei - oi) / di, t2 = (ei - oi) / di;
        if (t1 > t2) std::swap(t1, t2);
        // The pair of faces entered last is the one the ray hits, and its normal is against the
        // motion. With half extent 1, radius 0.5, start -4 and direction +1 on x, t1 is 2.5, t2 is
        // 5.5 and the sign is -1.
        if (t1 > tmin) tmin = t1, enterAxis = i, enterSign = di > 0 ? -1.0f : 1.0f;
        tmax = std::min(tmax, t2);
    }
    if (tmin > tmax || tmax < 0 || tmin > maxDist) return std::nullopt;

    std::optional<float> t;
    Vector3 p = o + d * std::max(tmin, 0.0f);
    int outside = 0;
    // Counts the axes on which the entry point lies beyond the original box. One means a face was
    // met and `tmin` is exact; two or three mean a square corner was met where the real one is
    // rounded. With half extents 1 and radius 0.5, a sphere moving along +x from -4 at y 1.2
    // enters at 2.5, but touches the edge only at about 2.54.
    for (int i = 0; i < 3; ++i) outside += std::fabs(Component(p, i)) > Component(h, i) + 1e-5f ? 1 : 0;
    // A negative `tmin` here means the start is already in a corner of the grown box yet clear of
    // the real one, so only an edge can be met. A plain ray has no rounding and takes `tmin` as it
    // is.
    if (tmin >= 0 && (outside <= 1 || r <= 0)) {
        t = tmin;
    } else {
        // Near an edge or a corner the swept sphere meets the box's rounded rim: the capsules of its edges.
        for (int axis = 0; axis < 3; ++axis) {
            // `u` and `v` are the two axes across the edge; their four sign pairs give the four
            // edges along `axis`, twelve in all. The capsules' round ends cover the box's corners.
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            for (int su = -1; su <= 1; su += 2)
                for (int sv = -1; sv <= 1; sv += 2) {
                    Vector3 a, b;
                    SetComponent(a, u, su * Component(h, u));
                    SetComponent(a, v, sv * Component(h, v));
                    b = a;
                    SetComponent(a, axis, -Component(h, axis));
                    SetComponent(b, axis, Component(h, axis));
                    Keep(t, geometry::RayCapsule(o, d, a, b, r));
                }
        }
    }
    if (!t || *t > maxDist) return std::nullopt;

    Vector3 hc = o + d * *t;
    Vector3 q = Clamp(hc, h);
    Vector3 n = hc - q;
    // A ray's hit lies on the box itself, leaving no direction from the nearest point to the
    // centre, so the normal of the entered face is used.
    if (n.Magnitude() < 1e-5f) {
        n = Vector3::Zero();
        SetComponent(n, enterAxis, enterSign);
    }
    return ShapeHit{*t, s.center + s.rotation * q, s.rotation * n.Normalized()};
}

}  // namespace

// A mesh's triangles sorted into a grid of cells over x and z: each triangle is listed, in order, in the
// cells its bounds meet and in one more cell all round, so that a box meeting its bounds (or a point
// within a small distance of them, whatever the rounding) always finds it in a cell of its own.
struct TriangleGrid {
    float minX = 0, minZ = 0, cellX = 1, cellZ = 1;
    int cellsX = 1, cellsZ = 1;
    std::vector<int> start;              // per cell, where its triangles begin in `triangles`
    std::vector<int> triangles;          // triangle numbers, ascending within a cell
    // Each sweep overwrites it, so the pointer `TrianglesNear` returns holds only until the next
    // sweep with this grid.
    mutable std::vector<size_t> nearby;  // a sweep's working list

    int CellX(float x) const { return Cell((x - minX) / cellX, cellsX); }
    int CellZ(float z) const { return Cell((z - minZ) / cellZ, cellsZ); }
    // Positions outside the grid fall into its border cells: with 8 cells, -2.3 gives 0 and 9.7
    // gives 7. Clamping comes before the conversion, so a huge value cannot overflow the int.
    static int Cell(float at, int cells) { return int(std::clamp(std::floor(at), 0.0f, float(cells - 1))); }
};

namespace {

// One infinite or NaN component makes the whole sum non-finite. A sum of huge values may overflow
// too, which merely sends the caller to the full search.
bool Finite(const Bounds3& b) {
    return std::isfinite(b.min.x + b.min.y + b.min.z + b.max.x + b.max.y + b.max.z);
}

Bounds3 TriangleBounds(const Vector3& a, const Vector3& b, const Vector3& c) {
    return {Vector3(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})),
            Vector3(std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z}))};
}

// A mesh of a few triangles, or one that moves before it is swept twice, is looked through whole.
constexpr size_t kGridTriangles = 16;
constexpr int kGridSweeps = 2;

std::shared_ptr<const TriangleGrid> MakeGrid(const WorldShape& s) {
    const std::vector<Vector3>& tri = s.triangles;
    size_t n = tri.size() / 3;
    Bounds3 all = s.Bounds();
    if (!Finite(all)) return nullptr;
    auto g = std::make_shared<TriangleGrid>();
    // Aims at about two triangles to a cell before they are spread to neighbours: 200 triangles
    // give sqrt(100) = 10 cells a side.
    int side = std::clamp(int(std::ceil(std::sqrt(double(n) / 2))), 1, 64);
    g->cellsX = g->cellsZ = side;
    g->minX = all.min.x;
    g->minZ = all.min.z;
    // A mesh with no width on an axis gets a cell size of 1, so that `CellX` and `CellZ` do not
    // divide by zero.
    g->cellX = all.max.x > all.min.x ? (all.max.x - all.min.x) / float(side) : 1;
    g->cellZ = all.max.z > all.min.z ? (all.max.z - all.min.z) / float(side) : 1;
    auto cellsOf = [&](size_t t, int& x0, int& x1, int& z0, int& z1) {
        Bounds3 b = TriangleBounds(tri[3 * t], tri[3 * t + 1], tri[3 * t + 2]);
        x0 = std::max(g->CellX(b.min.x) - 1, 0), x1 = std::min(g->CellX(b.max.x) + 1, side - 1);
        z0 = std::max(g->CellZ(b.min.z) - 1, 0), z1 = std::min(g->CellZ(b.max.z) + 1, side - 1);
    };
    // A counting sort. Each cell's count goes one slot up, so that the running sum turns it into
    // start offsets: counts 2, 0, 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5. The extra last
    // slot holds the total and lets `start[cell + 1]` work for the last cell.
    std::vector<int> count(size_t(side) * side + 1, 0);
    for (size_t t = 0; t < n; ++t) {
        int x0, x1, z0, z1;
        cellsOf(t, x0, x1, z0, z1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) ++count[size_t(z) * side + x + 1];
    }
    for (size_t i = 1; i < count.size(); ++i) count[i] += count[i - 1];
    // Copied now because the next pass advances `count` as each cell's write position. That pass
    // takes triangles in ascending order, which leaves each cell's list ascending.
    g->start = count;
    g->triangles.resize(size_t(count.back()));
    for (size_t t = 0; t < n; ++t) {
        int x0, x1, z0, z1;
        cellsOf(t, x0, x1, z0, z1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) g->triangles[size_t(count[size_t(z) * side + x]++)] = int(t);
    }
    return g;
}

// The triangles (first corner's index, ascending) whose cells meet the box: every triangle whose bounds
// the box meets among them. Null when the whole mesh is to be looked through.
const std::vector<size_t>* TrianglesNear(const WorldShape& s, const Bounds3& box) {
    if (s.triangles.size() / 3 < kGridTriangles || !Finite(box)) return nullptr;
    if (!s.grid) {
        if (++s.sweeps < kGridSweeps) return nullptr;
        s.grid = MakeGrid(s);
        if (!s.grid) return nullptr;
    }
    const TriangleGrid& g = *s.grid;
    std::vector<size_t>& out = g.nearby;
    // Height is ignored here; the callers' own bounds tests drop triangles far above or below.
    int x0 = g.CellX(box.min.x), x1 = g.CellX(box.max.x), z0 = g.CellZ(box.min.z), z1 = g.CellZ(box.max.z);
    out.clear();
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            size_t cell = size_t(z) * size_t(g.cellsX) + size_t(x);
            for (int i = g.start[cell]; i < g.start[cell + 1]; ++i)
                out.push_back(size_t(g.triangles[size_t(i)]) * 3);
        }
    // The list still holds repeats, as a triangle may sit in several cells. Once it is longer than
    // the mesh, sorting it would cost more than looking at each triangle once.
    if (out.size() > s.triangles.size() / 3) return nullptr;
    // Ascending order matches the full search, so ties between triangles at the same distance
    // resolve the same way with or without the grid.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return &out;
}

std::optional<ShapeHit> SweepTriangles(const WorldShape& s, Vector3 o, Vector3 d, float r, float maxDist) {
    const auto& tri = s.triangles;
    auto near = [](float p, float a, float b, float c, float r) {
        return p >= std::min({a, b, c}) - r && p <= std::max({a, b, c}) + r;
    };
    Bounds3 sweep{Vector3(std::min(o.x, o.x + d.x * maxDist), std::min(o.y, o.y + d.y * maxDist),
                          std::min(o.z, o.z + d.z * maxDist)),
                  Vector3(std::max(o.x, o.x + d.x * maxDist), std::max(o.y, o.y + d.y * maxDist),
                          std::max(o.z, o.z + d.z * maxDist))};
    sweep = sweep.Expanded(r);
    // Both passes look at the triangles in their order; with a grid, at those of its cells only.
    const std::vector<size_t>* nearby = TrianglesNear(s, sweep);
    size_t count = nearby ? nearby->size() : tri.size() / 3;
    auto first = [&](size_t k) { return nearby ? (*nearby)[k] : 3 * k; };
    // This pass must finish before hits are sought: touching even one triangle at the start
    // cancels the whole sweep.
    for (size_t k = 0; k < count; ++k) {
        size_t i = first(k);
        const Vector3 &a = tri[i], &b = tri[i + 1], &c = tri[i + 2];
        if (!near(o.x, a.x, b.x, c.x, r) || !near(o.y, a.y, b.y, c.y, r) || !near(o.z, a.z, b.z, c.z, r))
            continue;
        if ((o - geometry::ClosestPointOnTriangle(o, a, b, c)).Magnitude() <= r) return std::nullopt;
    }

    std::optional<float> best;
    Vector3 bestNormal;
    for (size_t k = 0; k < count; ++k) {
        size_t i = first(k);
        Vector3 a = tri[i], b = tri[i + 1], c = tri[i + 2];
        Bounds3 tb = TriangleBounds(a, b, c);
        if (!sweep.Overlaps(tb)) continue;
        Vector3 n = Vector3::Cross(b - a, c - a).Normalized();
        // A triangle whose normal comes out zero has no plane to meet, so it cannot be hit; the
        // first pass still tests it for touching.
        if (n == Vector3::Zero()) continue;
        float side = Vector3::Dot(o - a, n);
        Vector3 facing = side >= 0 ? n : -n;  // both faces collide
        float approach = -Vector3::Dot(d, facing);
        std::optional<float> t;
        if (approach > kEpsilon) {
            // When the sphere's surface reaches the plane: 3 away with radius 0.5 and approach 0.5
            // gives 5. It is negative when the sphere already crosses the plane beside the
            // triangle, which leaves only the edges.
            float tp = (std::fabs(side) - r) / approach;
            // The point of the sphere that touches the plane. It is a face hit only if it lies in
            // the triangle, within a small tolerance for rounding.
            Vector3 p = o + d * tp - facing * r;
            if (tp >= 0 && (geometry::ClosestPointOnTriangle(p, a, b, c) - p).Magnitude() < 1e-4f) t = tp;
        }
        // The face was missed, so the sphere may still catch an edge or a corner. A ray has no
        // thickness to do so.
        if (!t && r > 0) {
            Keep(t, geometry::RayCapsule(o, d, a, b, r));
            Keep(t, geometry::RayCapsule(o, d, b, c, r));
            Keep(t, geometry::RayCapsule(o, d, c, a, r));
        }
        if (t && *t <= maxDist && (!best || *t < *best)) {
            best = t;
            Vector3 hc = o + d * *t;
            Vector3 q = geometry::ClosestPointOnTriangle(hc, a, b, c);
            bestNormal = (hc - q).Magnitude() > 1e-5f ? (hc - q).Normalized() : facing;
        }
    }
    if (!best) return std::nullopt;
    Vector3 hc = o + d * *best;
    return ShapeHit{*best, hc - bestNormal * r, bestNormal};
}

}  // namespace

Bounds3 WorldShape::Bounds() const {
    switch (kind) {
        case ShapeKind::Sphere:
            return Bounds3{center, center}.Expanded(radius);
        case ShapeKind::Capsule: {
            Vector3 a, b;
            Segment(a, b);
            return Bounds3{Vector3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
                           Vector3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z))}
                .Expanded(radius);
        }
        case ShapeKind::Box: {
            Vector3 ext;
            Vector3 ax = rotation * Vector3(halfExtents.x, 0, 0),
                    ay = rotation * Vector3(0, halfExtents.y, 0),
                    az = rotation * Vector3(0, 0, halfExtents.z);
            // A turned box reaches, on each world axis, the sum of what its three half axes reach
            // there. A cube of half extent 1 turned 45 degrees about y reaches 0.707 + 0.707 =
            // 1.414 on x.
            ext.x = std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x);
            ext.y = std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y);
            ext.z = std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z);
            return {center - ext, center + ext};
        }
        case ShapeKind::Mesh: {
            // An empty mesh gives a box of no size at the centre, and `triangles[0]` is not read.
            if (triangles.empty()) return {center, center};
            Bounds3 b{triangles[0], triangles[0]};
            for (Vector3 p : triangles) {
                b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
                b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
            }
            return b;
        }
    }
    return {center, center};
}

void WorldShape::Segment(Vector3& a, Vector3& b) const {
    Vector3 local;
    SetComponent(local, axis, halfSegment);
    Vector3 off = rotation * local;
    a = center - off;
    b = center + off;
}

// `d` must be of unit length, since the ray formulas leave out its squared length and return t as
// a distance.
std::optional<ShapeHit> SweepSphere(const WorldShape& s, Vector3 o, Vector3 d, float r, float maxDist) {
    switch (s.kind) {
        case ShapeKind::Box:
            return SweepBox(s, o, d, r, maxDist);
        case ShapeKind::Mesh:
            return SweepTriangles(s, o, d, r, maxDist);
        case ShapeKind::Sphere: {
            float total = s.radius + r;
            if ((o - s.center).Magnitude() <= total) return std::nullopt;
            auto t = geometry::RaySphere(o, d, s.center, total);
            if (!t || *t > maxDist) return std::nullopt;
            Vector3 n = (o + d * *t - s.center).Normalized();
            return ShapeHit{*t, s.center + n * s.radius, n};
        }
        case ShapeKind::Capsule: {
            Vector3 a, b;
            s.Segment(a, b);
            float total = s.radius + r;
            // Needed before the ray test: a start inside the capsule's straight part could
            // otherwise report entering one of its end spheres.
            if ((o - geometry::ClosestPointOnSegment(o, a, b)).Magnitude() <= total) return std::nullopt;
            auto t = geometry::RayCapsule(o, d, a, b, total);
            if (!t || *t > maxDist) return std::nullopt;
            Vector3 hc = o + d * *t;
            Vector3 q = geometry::ClosestPointOnSegment(hc, a, b);
            Vector3 n = (hc - q).Normalized();
            // The ray met the capsule grown by `r`; the contact is put back on the shape's own
            // surface.
            return ShapeHit{*t, q + n * s.radius, n};
        }
    }
    return std::nullopt;
}

bool SphereOverlaps(const WorldShape& s, Vector3 c, float r) {
    switch (s.kind) {
        case ShapeKind::Sphere:
            return (c - s.center).Magnitude() <= s.radius + r;
        case ShapeKind::Capsule: {
            Vector3 a, b;
            s.Segment(a, b);
            return (c - geometry::ClosestPointOnSegment(c, a, b)).Magnitude() <= s.radius + r;
        }
        case ShapeKind::Box: {
            Vector3 local = s.rotation.Inverse() * (c - s.center);
            return (local - Clamp(local, s.halfExtents)).Magnitude() <= r;
        }
        case ShapeKind::Mesh:
            // Looks through the whole mesh, without the grid. Only the surface counts, so a sphere
            // wholly inside a closed mesh and clear of its triangles does not overlap.
            for (size_t i = 0; i + 2 < s.triangles.size(); i += 3)
                if ((c - geometry::ClosestPointOnTriangle(c, s.triangles[i], s.triangles[i + 1],
                                                          s.triangles[i + 2]))
                        .Magnitude() <= r)
                    return true;
            return false;
    }
    return false;
}

namespace geometry {

Vector3 ClosestPointOnSegment(Vector3 p, Vector3 a, Vector3 b) {
    Vector3 ab = b - a;
    float len2 = ab.SqrMagnitude();
    // Ends this close count as one point, which avoids dividing by almost zero.
    if (len2 < 1e-12f) return a;
    float t = std::clamp(Vector3::Dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

// Finds which part of the triangle `p` projects to, a corner, an edge or the inside, from dot
// products alone. Corners and edges return early, so the last lines see only points over the
// inside. For corners (0,0,0), (4,0,0), (0,4,0) and p (1,1,5), va, vb, vc are 128, 64, 64, giving
// weights of 0.25 for b and c and the point (1,1,0).
Vector3 ClosestPointOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
    Vector3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    Vector3 bp = p - b;
    float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    Vector3 cp = p - c;
    float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

std::optional<float> RaySphere(Vector3 o, Vector3 d, Vector3 c, float r) {
    Vector3 oc = o - c;
    float b = Vector3::Dot(oc, d);
    float h = b * b - (oc.SqrMagnitude() - r * r);
    if (h < 0) return std::nullopt;
    // The nearer root is the entry. From 5 away, aimed at the centre of a sphere of radius 1, b is
    // -5 and h is 1, so t is 4. A start inside makes it negative and gives no hit.
    float t = -b - std::sqrt(h);
    if (t < 0) return std::nullopt;
    return t;
}

// Takes the earliest entry into the side wall or either end sphere. The wall's equation is scaled
// by the squared segment length, which spares normalizing the axis. For a segment (0,0,0) to
// (0,2,0), radius 0.5 and a ray from (-3,1,0) along +x, A is 4, B -12, C 35, so t is (12 - 2) / 4
// = 2.5.
std::optional<float> RayCapsule(Vector3 o, Vector3 d, Vector3 a, Vector3 b, float r) {
    std::optional<float> best;
    Vector3 ba = b - a, oa = o - a;
    float baba = ba.SqrMagnitude();
    if (baba > 1e-12f) {
        float bard = Vector3::Dot(ba, d), baoa = Vector3::Dot(ba, oa), rdoa = Vector3::Dot(d, oa);
        float A = baba - bard * bard;
        // Near zero when the ray runs along the axis; it can then enter only through an end
        // sphere.
        if (A > 1e-9f) {
            float B = baba * rdoa - baoa * bard;
            float C = baba * oa.SqrMagnitude() - baoa * baoa - r * r * baba;
            float h = B * B - A * C;
            if (h >= 0) {
                float t = (-B - std::sqrt(h)) / A;
                float y = baoa + t * bard;
                // `y` is the position along the segment, scaled to run from 0 to `baba`; beyond
                // that the endless cylinder was hit, not the capsule.
                if (t >= 0 && y > 0 && y < baba) best = t;
            }
        }
    }
    Keep(best, RaySphere(o, d, a, r));
    Keep(best, RaySphere(o, d, b, r));
    return best;
}

}  // namespace geometry

}  // namespace engine
