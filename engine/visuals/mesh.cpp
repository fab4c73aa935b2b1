/*
 * Builds simple shapes as lists of vertices, normals and triangle indices, and keeps the built
 * primitives for reuse. Round shapes come from a profile that Lathe turns around the y axis, with
 * Cap for flat ends. These helpers append to the mesh and offset their indices by the vertices
 * already there, so parts can be combined. Primitive and PrimitiveDetail build a shape on first
 * request and return the same mesh afterwards.
 */
#include "engine/visuals/mesh.h"

#include <cmath>
#include <map>

#include "engine/math/mathf.h"

namespace engine {

namespace {

// A point of the outline that Lathe turns. The normal is given, not derived from neighbouring
// points, so a coarse sphere still shades as a smooth one.
struct ProfilePoint {
    float radius, y;
    Vector2 normal;  // (outward, up)
};

// Turns a profile (bottom to top) around the y axis.
void Lathe(Mesh& m, const std::vector<ProfilePoint>& profile, int segments) {
    uint32_t base = uint32_t(m.vertices.size());
    for (auto& p : profile)
        for (int s = 0; s <= segments; ++s) {
            // The angle runs through the full circle inclusive, so the seam is stored twice: 8
            // segments give 9 vertices a row. That way s + 1 needs no wrapping below.
            float a = 2 * mathf::kPi * float(s) / float(segments);
            float c = std::cos(a), sn = std::sin(a);
            m.vertices.push_back({p.radius * c, p.y, p.radius * sn});
            m.normals.push_back(Vector3{p.normal.x * c, p.normal.y, p.normal.x * sn}.Normalized());
        }
    uint32_t row = uint32_t(segments + 1);
    for (uint32_t r = 0; r + 1 < profile.size(); ++r)
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            // With 8 segments and base 0, the first quad is a = 0, b = 1, c = 9, d = 10, split
            // into triangles 0 9 1 and 1 9 10. Where a row shrinks to a pole, one of the two has
            // practically no area.
            uint32_t a = base + r * row + s, b = a + 1, c = a + row, d = c + 1;
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
}

// A fan around a centre vertex. It has its own rim vertices instead of sharing those of a
// cylinder's side, because their normals differ and the edge must stay sharp.
void Cap(Mesh& m, float y, float radius, int segments, bool up) {
    uint32_t center = uint32_t(m.vertices.size());
    Vector3 n = up ? Vector3::Up() : Vector3::Down();
    m.vertices.push_back({0, y, 0});
    m.normals.push_back(n);
    for (int s = 0; s <= segments; ++s) {
        float a = 2 * mathf::kPi * float(s) / float(segments);
        m.vertices.push_back({radius * std::cos(a), y, radius * std::sin(a)});
        m.normals.push_back(n);
    }
    // The rim starts at center + 1 and repeats its first point at the end, so the last triangle
    // closes the circle without wrapping.
    for (uint32_t s = 0; s < uint32_t(segments); ++s)
        m.indices.insert(m.indices.end(), {center, center + 1 + s, center + 2 + s});
}

// Appends a quarter circle of radius 0.5, rings + 1 points in all. The lower half runs from -90 to
// 0 degrees and the upper from 0 to 90, both in the bottom-to-top order that Lathe expects.
void Hemisphere(std::vector<ProfilePoint>& out, float centerY, bool top, int rings) {
    for (int i = 0; i <= rings; ++i) {
        float t = float(i) / float(rings);
        float phi = top ? t * mathf::kPi / 2 : -mathf::kPi / 2 + t * mathf::kPi / 2;  // bottom to top
        out.push_back({0.5f * std::cos(phi), centerY + 0.5f * std::sin(phi), {std::cos(phi), std::sin(phi)}});
    }
}

}  // namespace

// The outer radius is 0.5 and inner is a fraction of it: 0.8 gives a hole of radius 0.4. Outer and
// inner vertices alternate, outer ones at even indices.
Mesh Mesh::FlatRing(float inner, int segments) {
    Mesh m;
    for (int i = 0; i < segments; ++i) {
        float a = float(i) / float(segments) * 2 * mathf::kPi;
        float c = std::cos(a) * 0.5f, s = std::sin(a) * 0.5f;
        m.vertices.push_back({c, 0, s});
        m.vertices.push_back({c * inner, 0, s * inner});
        m.normals.push_back(Vector3::Up());
        m.normals.push_back(Vector3::Up());
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t o0 = uint32_t(2 * i), i0 = o0 + 1;
        // No seam is stored here, so the modulo closes the ring: with 8 segments, the last step
        // joins vertices 14 and 15 to 0 and 1.
        uint32_t o1 = uint32_t(2 * ((i + 1) % segments)), i1 = o1 + 1;
        m.indices.insert(m.indices.end(), {o0, o1, i0, i0, o1, i1});
    }
    return m;
}

Mesh Mesh::Build(PrimitiveType type, int segments) {
    Mesh m;
    // Half as many rings as segments, since they span half a circle, but at least 2: 16 segments
    // give 8, and 3 give 2. With fewer, a sphere would have only its poles and no width.
    int rings = segments / 2 > 2 ? segments / 2 : 2;
    switch (type) {
        case PrimitiveType::Box: {
            const Vector3 faces[6] = {Vector3::Right(), Vector3::Left(),    Vector3::Up(),
                                      Vector3::Down(),  Vector3::Forward(), Vector3::Back()};
            for (auto n : faces) {
                // The helper axis must not be parallel to the normal, or the cross product would
                // be zero; hence another axis for the top and bottom faces.
                Vector3 u = std::fabs(n.y) > 0.5f ? Vector3::Right() : Vector3::Up();
                Vector3 v = Vector3::Cross(n, u);
                uint32_t b = uint32_t(m.vertices.size());
                // Each face gets four corners of its own, 24 in all, because shared corners could
                // not hold a flat normal for each face.
                for (auto [su, sv] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
                    m.vertices.push_back((n + u * float(su) + v * float(sv)) * 0.5f);
                    m.normals.push_back(n);
                }
                m.indices.insert(m.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
            }
            break;
        }
        case PrimitiveType::Sphere: {
            std::vector<ProfilePoint> profile;
            for (int i = 0; i <= rings; ++i) {
                float phi = -mathf::kPi / 2 + mathf::kPi * float(i) / float(rings);
                profile.push_back(
                    {0.5f * std::cos(phi), 0.5f * std::sin(phi), {std::cos(phi), std::sin(phi)}});
            }
            Lathe(m, profile, segments);
            break;
        }
        case PrimitiveType::Capsule: {
            std::vector<ProfilePoint> profile;
            // The halves are centred at -0.5 and 0.5, so the capsule reaches from -1 to 1. The
            // lower one ends and the upper one begins at full radius, and Lathe joins those two
            // rows into the straight side.
            Hemisphere(profile, -0.5f, false, rings / 2 > 1 ? rings / 2 : 2);
            Hemisphere(profile, 0.5f, true, rings / 2 > 1 ? rings / 2 : 2);
            Lathe(m, profile, segments);
            break;
        }
        case PrimitiveType::Cylinder:
            // Both side normals point straight out, and the caps bring their own for the ends.
            Lathe(m, {{0.5f, -1, {1, 0}}, {0.5f, 1, {1, 0}}}, segments);
            Cap(m, 1, 0.5f, segments, true);
            Cap(m, -1, 0.5f, segments, false);
            break;
        case PrimitiveType::Disc:
            // Twice the segments asked for: 16 give a 32-sided rim.
            Cap(m, 0, 0.5f, segments * 2, true);
            break;
        case PrimitiveType::Plane:
            m.vertices = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
            m.normals.assign(4, Vector3::Up());
            m.indices = {0, 2, 1, 0, 3, 2};
            break;
    }
    return m;
}

std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveType type) {
    static std::map<PrimitiveType, std::shared_ptr<const Mesh>> cache;
    auto& slot = cache[type];
    if (!slot) slot = std::make_shared<const Mesh>(Build(type));
    return slot;
}

const Mesh& Mesh::PrimitiveDetail(PrimitiveType type, int level) {
    // Levels out of range are clamped, so -3 becomes 0. Level 1 is the ordinary primitive and
    // shares its mesh.
    level = level < 0 ? 0 : (level >= kDetailLevels ? kDetailLevels - 1 : level);
    if (level == 1) return *Primitive(type);
    // Boxes and planes have no curve to refine.
    if (type == PrimitiveType::Box || type == PrimitiveType::Plane) return *Primitive(type);
    static std::map<std::pair<PrimitiveType, int>, std::unique_ptr<const Mesh>> cache;
    // Entries are not removed from this cache, so the returned reference stays valid.
    auto& slot = cache[{type, level}];
    if (!slot) slot = std::make_unique<const Mesh>(Build(type, kDetailSegments[level]));
    return *slot;
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3::Zero());
    // Leftover indices that don't fill a triangle are ignored, and a triangle pointing past the
    // vertices is skipped.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Left at its full length, which is twice the triangle's area, so large triangles weigh
        // more in a shared vertex's normal.
        Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n, normals[b] += n, normals[c] += n;
    }
    for (auto& n : normals) n = n.Normalized();
}

uint64_t Mesh::NextVersion() {
    // One counter serves all meshes and starts handing out at 1, so two meshes don't get the same
    // number and 0 is never given.
    static uint64_t counter = 0;
    return ++counter;
}

void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    indices.clear();
    MarkChanged();
}

}  // namespace engine
