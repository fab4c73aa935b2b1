// The renderer's CPU side, without a GL context: what it would draw, grouped, and with which data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/window/frustum.h"
#include "app/window/scene_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/visuals/mesh_renderer.h"
#include "support/runtime_fixture.h"

using namespace engine;
using bumpa::window::Frustum;
using bumpa::window::SceneRenderer;

namespace {

class ScenePrepareTest : public testing_support::RuntimeTest {
protected:
    MeshRenderer* Add(PrimitiveType type, Vector3 position, Color color = Color::White(), float size = 1) {
        auto* o = GameObject::Create("r");
        o->transform().SetLocalPosition(position);
        o->transform().SetLocalScale({size, size, size});
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetPrimitive(type);
        r->SetColor(color);
        return r;
    }
    static constexpr float kPixelsPerUnit = 800;
};

TEST_F(ScenePrepareTest, OpaqueRenderersShareOneBatchPerMeshAndTransparentOnesFollowFarToNear) {
    const PrimitiveType types[] = {PrimitiveType::Box, PrimitiveType::Sphere, PrimitiveType::Capsule};
    for (int i = 0; i < 30; ++i) Add(types[i % 3], {float(i % 5), 0, 20});
    MeshRenderer* hidden = Add(PrimitiveType::Sphere, {0, 0, 20});
    hidden->gameObject().SetActive(false);
    MeshRenderer* gone = Add(PrimitiveType::Box, {0, 0, 20});
    Destroy(&gone->gameObject());
    Add(PrimitiveType::Sphere, {0, 0, 5}, {1, 0, 0, 0.5f});
    Add(PrimitiveType::Sphere, {0, 0, 40}, {0, 0, 1, 0.5f});
    Add(PrimitiveType::Box, {0, 0, 1e6f});  // far too small on screen to draw
    Step();

    SceneRenderer renderer;
    renderer.Prepare({0, 0, 0}, kPixelsPerUnit);
    const auto& batches = renderer.Batches();
    ASSERT_EQ(renderer.OpaqueBatchCount(), 3u);
    ASSERT_EQ(batches.size(), 5u);
    size_t opaque = 0;
    for (size_t b = 0; b < 3; ++b) opaque += batches[b].count;
    EXPECT_EQ(opaque, 30u);
    // Far to near: the blue one (40 away) before the red one (5 away); colours travel per instance.
    const auto& data = renderer.InstanceData();
    auto colorOf = [&](const SceneRenderer::Batch& b) {
        const float* c = data.data() + b.first * SceneRenderer::kInstanceFloats + 25;
        return Color{c[0], c[1], c[2], c[3]};
    };
    EXPECT_EQ(batches[3].count, 1u);
    EXPECT_FLOAT_EQ(colorOf(batches[3]).b, 1);
    EXPECT_FLOAT_EQ(colorOf(batches[4]).r, 1);
    EXPECT_EQ(data.size(), 32u * SceneRenderer::kInstanceFloats);
}

TEST_F(ScenePrepareTest, InstancesCarryTheWorldMatrixAndANormalMatrixThatKeepsNormalsPerpendicular) {
    auto* parent = GameObject::Create("parent");
    parent->transform().SetLocalEulerAngles({0, 40, 0});
    parent->transform().SetLocalScale({2, 1, 1});
    MeshRenderer* r = Add(PrimitiveType::Box, {0, 0, 0});
    r->transform().SetParent(&parent->transform(), false);
    r->transform().SetLocalEulerAngles({30, 0, 10});
    r->transform().SetLocalScale({1, 3, 0.5f});
    parent->transform().SetLocalPosition({0, 0, 10});
    Step();

    SceneRenderer renderer;
    renderer.Prepare({0, 0, 0}, kPixelsPerUnit);
    ASSERT_EQ(renderer.InstanceData().size(), size_t(SceneRenderer::kInstanceFloats));
    const float* inst = renderer.InstanceData().data();
    const Matrix4x4& model = r->transform().LocalToWorldMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(inst[i], model.m[size_t(i)]) << i;
    // A tangent the model maps stays perpendicular to the normal the normal matrix maps.
    auto normalMat = [&](Vector3 n) {
        const float* m = inst + 16;
        return Vector3{m[0] * n.x + m[3] * n.y + m[6] * n.z, m[1] * n.x + m[4] * n.y + m[7] * n.z,
                       m[2] * n.x + m[5] * n.y + m[8] * n.z};
    };
    const Vector3 normals[] = {Vector3::Up(), Vector3::Right(), Vector3::Forward()};
    for (Vector3 n : normals) {
        Vector3 tangent = Vector3::Cross(n, Vector3{0.3f, 0.5f, 0.8f}).Normalized();
        Vector3 mapped = normalMat(n).Normalized();
        EXPECT_NEAR(Vector3::Dot(mapped, model.MultiplyVector(tangent).Normalized()), 0, 1e-4f);
        EXPECT_GT(Vector3::Dot(mapped, model.MultiplyVector(n)), 0) << "the normal keeps its side";
    }
}

// Only a closed primitive may skip its back faces (a mirrored one with the other winding); a flat one and
// a mesh of unknown shape are drawn two-sided. The batches smallest on screen come first, so the ground,
// drawn last, is hidden where things stand on it.
TEST_F(ScenePrepareTest, ClosedPrimitivesSkipBackFacesAndSmallBatchesDrawBeforeTheGround) {
    using Faces = SceneRenderer::Faces;
    Add(PrimitiveType::Box, {0, -16, 20}, Color::White(), 30);  // the ground
    Add(PrimitiveType::Sphere, {0, 0, 20}, Color::White(), 0.5f);
    Add(PrimitiveType::Plane, {0, 0, 20}, Color::White(), 3);
    Add(PrimitiveType::Cylinder, {1, 0, 20})->transform().SetLocalScale({-2, 2, 2});
    Mesh& custom = Add(PrimitiveType::Box, {2, 0, 20})->EditableMesh();
    custom.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    custom.indices = {0, 1, 2};
    custom.RecalculateNormals();
    custom.MarkChanged();
    Step();

    SceneRenderer renderer;
    renderer.Prepare({0, 0, 0}, kPixelsPerUnit);
    const auto& batches = renderer.Batches();
    ASSERT_EQ(renderer.OpaqueBatchCount(), 5u);
    size_t front = 0, mirrored = 0, both = 0;
    for (const auto& b : batches) {
        EXPECT_EQ(b.count, 1u);
        (b.faces == Faces::Front ? front : b.faces == Faces::FrontMirrored ? mirrored : both) += 1;
        if (b.mesh == &custom) {
            EXPECT_EQ(b.faces, Faces::Both) << "a custom mesh may be open";
        }
    }
    EXPECT_EQ(front, 2u) << "the ground and the sphere";
    EXPECT_EQ(mirrored, 1u) << "the cylinder scaled by -2 along x";
    EXPECT_EQ(both, 2u) << "the plane and the custom mesh";
    for (size_t i = 1; i < batches.size(); ++i) EXPECT_LE(batches[i - 1].pixels, batches[i].pixels) << i;
    const float* last =
        renderer.InstanceData().data() + batches.back().first * SceneRenderer::kInstanceFloats;
    EXPECT_FLOAT_EQ(last[13], -16) << "the ground is drawn last";
}

// Given the camera's view, what lies wholly outside it is left out, whatever its mesh; what reaches into
// it is kept, however far off its centre lies.
TEST_F(ScenePrepareTest, RenderersWhollyOutsideTheViewAreLeftOut) {
    Add(PrimitiveType::Sphere, {0, 0, 20});                    // ahead
    Add(PrimitiveType::Box, {0, 0, -20});                      // behind
    Add(PrimitiveType::Sphere, {40, 0, 20}, {1, 0, 0, 0.5f});  // beside, transparent
    Add(PrimitiveType::Box, {40, 0, 20}, Color::White(), 60);  // beside, but reaching across the view
    Mesh& custom = Add(PrimitiveType::Box, {0, 0, -5})->EditableMesh();  // behind, a mesh reaching ahead
    custom.vertices = {{0, 0, 0}, {1, 0, 30}, {-1, 0, 30}};
    custom.indices = {0, 1, 2};
    custom.RecalculateNormals();
    custom.MarkChanged();
    Step();

    Matrix4x4 view = Matrix4x4::TRS({0, 0, 0}, Quaternion::Identity(), Vector3::One()).Inverse();
    Frustum frustum = Frustum::Of(Matrix4x4::Perspective(60, 1, 0.3f, 1000) * view);
    SceneRenderer renderer;
    renderer.Prepare({0, 0, 0}, kPixelsPerUnit, &frustum);
    std::vector<float> zs;
    for (const auto& b : renderer.Batches())
        for (size_t i = 0; i < b.count; ++i) {
            const float* inst =
                renderer.InstanceData().data() + (b.first + i) * SceneRenderer::kInstanceFloats;
            zs.push_back(inst[12] == 0 ? inst[14] : inst[12] + 1000);  // x off centre marked
        }
    std::sort(zs.begin(), zs.end());
    EXPECT_EQ(zs, (std::vector<float>{-5, 20, 1040})) << "the custom mesh, the sphere ahead, the wide box";
}

TEST_F(ScenePrepareTest, PrimitivesTakeFewerSegmentsAsTheyShrinkOnScreen) {
    Add(PrimitiveType::Sphere, {0, 0, 2});
    Add(PrimitiveType::Sphere, {0, 0, 100});
    Add(PrimitiveType::Sphere, {0, 0, 400});
    Step();
    SceneRenderer renderer;
    renderer.Prepare({0, 0, 0}, kPixelsPerUnit);
    ASSERT_EQ(renderer.Batches().size(), 3u);
    size_t nearVerts = 0, farVerts = SIZE_MAX;
    for (auto& b : renderer.Batches()) {
        nearVerts = std::max(nearVerts, b.mesh->vertices.size());
        farVerts = std::min(farVerts, b.mesh->vertices.size());
    }
    EXPECT_GT(nearVerts, 4 * farVerts);
}

}  // namespace
