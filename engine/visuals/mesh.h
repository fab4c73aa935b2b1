#pragma once
// Triangle meshes for the renderer: the procedural low-poly primitives and meshes that components build
// at run time. A component that changes a mesh calls MarkChanged so the renderer uploads it again.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"

namespace engine {

/// Unit-sized shapes centred on the origin: box 1×1×1, sphere of diameter 1, capsule and cylinder of
/// height 2 and diameter 1 (along y), disc of diameter 1 and plane 1×1 (both in the x-z plane, facing up).
enum class PrimitiveType { Box = 0, Sphere = 1, Capsule = 2, Cylinder = 3, Disc = 4, Plane = 5 };

class Mesh {
public:
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    /// Three per triangle, in any winding: the window rewinds each to face where its normals point, and
    /// culls back faces only of a surface that closes round its volume.
    std::vector<uint32_t> indices;

    /// A new primitive, shared by every renderer that asks (do not change it; copy it first).
    static std::shared_ptr<const Mesh> Primitive(PrimitiveType type);
    static Mesh Build(PrimitiveType type, int segments = 16);
    /// Segment counts of the primitive's levels of detail, finest first; level 1 is Primitive's mesh.
    static constexpr int kDetailSegments[] = {48, 16, 8, 6, 4};
    static constexpr int kDetailLevels = 5;
    /// The primitive built with kDetailSegments[level] segments, shared and kept like Primitive's.
    static const Mesh& PrimitiveDetail(PrimitiveType type, int level);

    /// A flat ring in the x-z plane facing up, outer diameter 1, its hole `inner` of that (0..1).
    static Mesh FlatRing(float inner, int segments = 48);

    /// Normals averaged over the triangles around each vertex.
    void RecalculateNormals();
    Mesh() : version_(NextVersion()) {}
    Mesh(const Mesh& o)
        : vertices(o.vertices), normals(o.normals), indices(o.indices), version_(NextVersion()) {}
    Mesh& operator=(const Mesh& o) {
        vertices = o.vertices, normals = o.normals, indices = o.indices;
        MarkChanged();
        return *this;
    }

    void MarkChanged() { version_ = NextVersion(); }
    /// Unique over the process, so a renderer's cache can never mistake a new mesh for an old one that
    /// lived at the same address.
    uint64_t Version() const { return version_; }
    void Clear();

private:
    static uint64_t NextVersion();
    uint64_t version_;
};

}  // namespace engine
