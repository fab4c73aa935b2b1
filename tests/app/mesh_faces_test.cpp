// Which faces the window may leave out: a surface judged closed never shows its back faces, so a mesh
// with a hole, a loose flap or a triangle turned the wrong way round must not be judged closed; seams and
// poles, where a position repeats with rounding, must not open one.
#include <gtest/gtest.h>

#include "app/window/mesh_faces.h"
#include "engine/visuals/mesh.h"

using bumpa::window::ClosesRound;
using bumpa::window::OutwardTriangles;
using engine::Mesh;
using engine::PrimitiveType;
using engine::Vector3;

namespace {

std::vector<uint32_t> Outward(const Mesh& m) {
    return OutwardTriangles(m.vertices, m.normals, m.indices);
}

// The triangles of `m` without the one at `index`.
std::vector<uint32_t> WithoutTriangle(std::vector<uint32_t> triangles, size_t index) {
    triangles.erase(triangles.begin() + std::ptrdiff_t(index * 3),
                    triangles.begin() + std::ptrdiff_t(index * 3 + 3));
    return triangles;
}

}  // namespace

TEST(MeshFacesTest, ClosedPrimitivesAreClosedAndOpenOnesAreNot) {
    struct Case {
        PrimitiveType type;
        bool closed;
    };
    const Case cases[] = {{PrimitiveType::Box, true},     {PrimitiveType::Sphere, true},
                          {PrimitiveType::Capsule, true}, {PrimitiveType::Cylinder, true},
                          {PrimitiveType::Disc, false},   {PrimitiveType::Plane, false}};
    for (const Case& c : cases)
        for (int level = 0; level < Mesh::kDetailLevels; ++level) {
            const Mesh& m = Mesh::PrimitiveDetail(c.type, level);
            EXPECT_EQ(ClosesRound(m.vertices, Outward(m)), c.closed) << int(c.type) << " level " << level;
        }
}

TEST(MeshFacesTest, AHoleAFlapOrAFaceTurnedInsideOutOpensASurface) {
    Mesh sphere = Mesh::Build(PrimitiveType::Sphere, 8);
    std::vector<uint32_t> outward = Outward(sphere);
    ASSERT_TRUE(ClosesRound(sphere.vertices, outward));
    // Far from the poles, where no triangle is degenerate.
    const size_t middle = outward.size() / 6;

    EXPECT_FALSE(ClosesRound(sphere.vertices, WithoutTriangle(outward, middle))) << "a hole";
    std::vector<uint32_t> turned = outward;
    std::swap(turned[middle * 3 + 1], turned[middle * 3 + 2]);
    EXPECT_FALSE(ClosesRound(sphere.vertices, turned)) << "one face wound against the others";
    std::vector<uint32_t> flap = outward;
    flap.insert(flap.end(), outward.begin() + std::ptrdiff_t(middle * 3),
                outward.begin() + std::ptrdiff_t(middle * 3 + 3));
    EXPECT_FALSE(ClosesRound(sphere.vertices, flap)) << "a face drawn twice";
    EXPECT_FALSE(ClosesRound(sphere.vertices, {})) << "nothing";

    // Two closed surfaces in one mesh (a body of parts) close round both.
    Mesh two = sphere;
    const uint32_t base = uint32_t(two.vertices.size());
    for (size_t i = 0; i < sphere.vertices.size(); ++i) {
        two.vertices.push_back(sphere.vertices[i] + Vector3{0.3f, 0, 0});
        two.normals.push_back(sphere.normals[i]);
    }
    for (uint32_t i : sphere.indices) two.indices.push_back(base + i);
    EXPECT_TRUE(ClosesRound(two.vertices, Outward(two)));
}

TEST(MeshFacesTest, TrianglesAreWoundAsTheirNormalsPointAndBadIndicesDropped) {
    // One triangle in the x-z plane, its normals up, listed both ways round, and one past the vertices.
    const std::vector<Vector3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const std::vector<Vector3> up(3, Vector3::Up());
    const std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 1, 0, 1, 3};
    const std::vector<uint32_t> out = OutwardTriangles(vertices, up, indices);
    ASSERT_EQ(out.size(), 6u);
    // Wound so that the cross product of its edges points up, both times.
    for (size_t t = 0; t < out.size(); t += 3) {
        Vector3 face =
            Vector3::Cross(vertices[out[t + 1]] - vertices[out[t]], vertices[out[t + 2]] - vertices[out[t]]);
        EXPECT_GT(face.y, 0) << "triangle " << t / 3;
    }
    // Without normals a triangle keeps its winding.
    EXPECT_EQ(OutwardTriangles(vertices, {}, {0, 2, 1}), (std::vector<uint32_t>{0, 2, 1}));
}
