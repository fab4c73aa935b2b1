/*
 * Checks ray casts, sphere sweeps and sphere overlaps against boxes, spheres, capsules and meshes.
 * Expected values come from plain geometry: colliders are placed so that their surfaces fall on
 * round numbers, and distances are worked out from there. Where the engine has a quick and a slow
 * route to an answer, both are run on the same random input and must agree bit for bit. Several
 * tests move, relayer or disable a collider and query again with no physics step in between,
 * because queries have to follow the scene as it stands. The last tests need no scene: they cover
 * layer names, masks and the loading of project settings.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics.h"
#include "engine/physics/project_settings.h"
#include "engine/physics/world_shape.h"
#include "engine/scene/game_object.h"
#include "support/expect_math.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

using namespace engine;
using testing_support::ExpectNear;

namespace {

// The values run from 0 without gaps: the few-bodies test turns i % 4 into a Shape, so a new shape
// needs a case in MakeShape and a new divisor there.
enum class Shape { Box, Sphere, Capsule, Mesh };

// One collider 2 units across, centred 5 units ahead of the origin.
Collider* MakeShape(Shape shape, Vector3 at = {0, 0, 5}) {
    GameObject* o = GameObject::Create("target");
    o->transform().SetPosition(at);
    switch (shape) {
        case Shape::Box: {
            auto* b = o->AddComponent<BoxCollider>();
            b->SetSize({2, 2, 2});
            return b;
        }
        case Shape::Sphere: {
            auto* s = o->AddComponent<SphereCollider>();
            s->SetRadius(1);
            return s;
        }
        case Shape::Capsule: {
            auto* c = o->AddComponent<CapsuleCollider>();
            c->SetRadius(1);
            // With radius 1 and height 4 the straight part reaches 1 above and below the centre,
            // and the caps end at 2. A ray start 1.9 above the centre is therefore still inside,
            // 0.9 from the cap's centre.
            c->SetHeight(4);
            return c;
        }
        case Shape::Mesh: {
            // The scale brings the primitive box to the same 2 units as the box collider, so both
            // share their expected distances, and the cast is also tried through a scaled
            // transform.
            o->transform().SetLocalScale({2, 2, 2});
            auto* m = o->AddComponent<MeshCollider>();
            m->SetMesh(Mesh::Primitive(PrimitiveType::Box));
            return m;
        }
    }
    // Reached only for a value outside the enum. Callers use the result without a null check.
    return nullptr;
}

class PhysicsQueryTest : public testing_support::RuntimeTest {};

// One cast along +z and its expected answer. The distance is how far the sphere's centre travels,
// so a radius of 0.5 turns 4 into 3.5. Distance and normal are read only when a hit is expected.
struct CastCase {
    Shape shape;
    float radius;  // 0: a ray
    Vector3 origin;
    bool hits;
    float distance;
    Vector3 normal;
};

TEST_F(PhysicsQueryTest, CastsAgainstEveryShapeReportTheNearestSurface) {
    // The front surfaces stand at z = 4. In the edge cases the centre passes 0.2 beside the side
    // at x = 1, so it stops sqrt(0.25 - 0.04) = 0.458 short of z = 4, at 3.542, and the normal is
    // (0.2, 0, -0.458) / 0.5. The sphere at x = 1.6 misses because the two radii add up to only
    // 1.5. The start at z = 3.6 already reaches 4.1, inside the face.
    const CastCase cases[] = {
        {Shape::Box, 0, {0, 0, 0}, true, 4, {0, 0, -1}},
        {Shape::Sphere, 0, {0, 0, 0}, true, 4, {0, 0, -1}},
        {Shape::Capsule, 0, {0, 0, 0}, true, 4, {0, 0, -1}},
        {Shape::Mesh, 0, {0, 0, 0}, true, 4, {0, 0, -1}},
        {Shape::Box, 0.5f, {0, 0, 0}, true, 3.5f, {0, 0, -1}},
        {Shape::Sphere, 0.5f, {0, 0, 0}, true, 3.5f, {0, 0, -1}},
        {Shape::Capsule, 0.5f, {0, 0.5f, 0}, true, 3.5f, {0, 0, -1}},
        {Shape::Mesh, 0.5f, {0, 0, 0}, true, 3.5f, {0, 0, -1}},
        // Past the box's side a swept sphere still catches its edge (dx 0.2 of radius 0.5).
        {Shape::Box, 0.5f, {1.2f, 0, 0}, true, 4 - std::sqrt(0.25f - 0.04f), {0.4f, 0, -0.9165f}},
        {Shape::Mesh, 0.5f, {1.2f, 0, 0}, true, 4 - std::sqrt(0.25f - 0.04f), {0.4f, 0, -0.9165f}},
        {Shape::Box, 0, {1.2f, 0, 0}, false, 0, {}},
        {Shape::Sphere, 0.5f, {1.6f, 0, 0}, false, 0, {}},
        // A start inside, or a sphere already touching, is no hit.
        {Shape::Box, 0, {0, 0, 5}, false, 0, {}},
        {Shape::Sphere, 0, {0, 0, 4.5f}, false, 0, {}},
        {Shape::Capsule, 0, {0, 1.9f, 5}, false, 0, {}},
        {Shape::Box, 0.5f, {0, 0, 3.6f}, false, 0, {}},
        {Shape::Mesh, 0.5f, {0, 0, 3.6f}, false, 0, {}},
    };
    for (const CastCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "shape " << int(c.shape) << " radius " << c.radius << " from " << c.origin);
        Collider* target = MakeShape(c.shape);
        RaycastHit hit;
        bool got = c.radius > 0 ? Physics::SphereCast(c.origin, c.radius, {0, 0, 1}, hit, 100)
                                : Physics::Raycast(c.origin, {0, 0, 1}, hit, 100);
        ASSERT_EQ(got, c.hits);
        if (got) {
            EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
            ExpectNear(hit.normal, c.normal, 1e-3f);
            EXPECT_EQ(hit.collider(), target);
            EXPECT_EQ(hit.transform(), &target->transform());
            // The touching point is the swept centre taken back by the radius along the normal. In
            // the edge case the centre (1.2, 0, 3.542) less 0.5 times the normal gives (1, 0, 4),
            // which is the box's edge. For a ray the radius is 0 and the last term drops out.
            ExpectNear(hit.point, hit.distance * Vector3(0, 0, 1) + c.origin - hit.normal * c.radius, 1e-3f);
        }
        GameObject* o = &target->gameObject();
        Destroy(o);
        // Destroy takes effect at the end of a frame, so an empty frame is run here; without it
        // the old target would still stand where the next case puts its own.
        runtime->Step(0.0f);
    }
}

// The sphere spans z = 3.985 to 4.005 and so already touches the face at 4, which counts as no
// hit. The ray starts 0.005 in front of that face and finds it. Code that wants both answers has
// to make both casts.
TEST_F(PhysicsQueryTest, TheRayCatchesWhatTheTouchingSphereMisses) {
    MakeShape(Shape::Box);
    RaycastHit hit;
    EXPECT_FALSE(Physics::SphereCast({0, 0, 3.995f}, 0.01f, {0, 0, 1}, hit, 1));
    ASSERT_TRUE(Physics::Raycast({0, 0, 3.995f}, {0, 0, 1}, hit, 1));
    EXPECT_NEAR(hit.distance, 0.005f, 1e-4f);
}

TEST_F(PhysicsQueryTest, MasksTriggersAndDistanceFilterHits) {
    Collider* near = MakeShape(Shape::Box, {0, 0, 5});
    Collider* far = MakeShape(Shape::Sphere, {0, 0, 10});
    near->gameObject().SetLayer(LayerMask::NameToLayer("Barrier"));
    RaycastHit hit;

    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider(), near);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask::GetMask("Default")));
    EXPECT_EQ(hit.collider(), far) << "the barrier's layer is masked out";
    // The sphere's surface is at z = 9, so a reach of 8.9 ends just before it, and the nearer box
    // is masked out.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 8.9f, LayerMask::GetMask("Default")));

    near->SetIsTrigger(true);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, ~0, QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider(), near);
    // An ignored trigger must not end the search: the ray goes on to the solid sphere behind it.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, ~0, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider(), far);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit)) << "queries hit triggers by the project setting";
    EXPECT_EQ(hit.collider(), near);

    near->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider(), far) << "a disabled collider is not in the world";
}

TEST_F(PhysicsQueryTest, QueriesSeeTransformsMovedSinceTheLastStep) {
    Collider* box = MakeShape(Shape::Box);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    box->transform().SetPosition({0, 0, 20});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 19, 1e-4f);
    // Scale 4 along z makes the box 8 deep around z = 20, so its face comes forward to 16.
    box->transform().SetLocalScale({1, 1, 4});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 16, 1e-4f);
}

TEST_F(PhysicsQueryTest, QueriesSeeMovesUpTheChainAndLayerChangesWithoutAMove) {
    GameObject* root = GameObject::Create("root");
    GameObject* mid = GameObject::Create("mid", &root->transform());
    Collider* box = MakeShape(Shape::Box);
    // The parents still stand at the origin, so the box stays at z = 5 with a local z of 5. The
    // sums below build on that.
    box->transform().SetParent(&mid->transform());
    Collider* other = MakeShape(Shape::Sphere, {0, 0, 40});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4, 1e-4f);

    // Two moves before the next query, the box's pose read in between: the second move counts too.
    root->transform().SetPosition({0, 0, 3});
    // Reading the pose here is part of the test: it brings the box's world pose up to date between
    // the two moves, and the move of the middle parent must still be noticed afterwards.
    EXPECT_NEAR(box->transform().Position().z, 8, 1e-4f);
    mid->transform().SetLocalPosition({0, 0, 7});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    // The chain adds up to 3 + 7 + 5 = 15, less 1 for the half depth.
    EXPECT_NEAR(hit.distance, 14, 1e-4f);

    // Moved under another parent that stands elsewhere, keeping its local pose.
    GameObject* away = GameObject::Create("away");
    away->transform().SetPosition({0, 0, 20});
    // The false keeps the local z of 5, so the box lands at 25 and its face at 24, still in front
    // of the sphere at 40.
    box->transform().SetParent(&away->transform(), false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 24, 1e-4f);

    box->gameObject().SetLayer(LayerMask::NameToLayer("Barrier"));
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask::GetMask("Default")));
    EXPECT_EQ(hit.collider(), other) << "the new layer is seen without a move";
    // Leaving and joining must set up the tracking of layer changes afresh; the next change of
    // layer comes with no move that could reveal it by another way.
    box->SetEnabled(false);
    box->SetEnabled(true);
    box->gameObject().SetLayer(LayerMask::NameToLayer("Default"));
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask::GetMask("Default")));
    EXPECT_EQ(hit.collider(), box) << "a collider that left and joined again is watched again";
}

// The broad phase learns a moved collider's bounds at the next physics step; until then the queries must
// still find it where it stands now, and no longer where it stood. A collider that leaves before the step
// is gone from the queries at once.
TEST_F(PhysicsQueryTest, QueriesFollowMovesTheBroadPhaseHasNotSeenYet) {
    Collider* box = MakeShape(Shape::Box, {0, 0, 0});
    Collider* kept = MakeShape(Shape::Sphere, {0, 0, 40});
    Step(3);  // the broad phase holds the box at the origin
    RaycastHit hit;
    for (bool stepped : {false, true}) {
        SCOPED_TRACE(stepped ? "after a step" : "before the step");
        box->transform().SetPosition({30, 0, 0});
        if (stepped) Step(3);
        // The ray runs from z = -10 to the face at -1, hence 9. It lies 30 units from where the
        // broad phase last saw the box in the first pass, so a search of the stored bounds alone
        // would miss it.
        ASSERT_TRUE(Physics::Raycast({30, 0, -10}, {0, 0, 1}, hit, 20));
        EXPECT_EQ(hit.collider(), box);
        EXPECT_NEAR(hit.distance, 9, 1e-4f);
        // The centre passes 0.3 above the box's top at y = 1. The bounds of a moved collider
        // therefore have to be tested with the sphere's radius added.
        EXPECT_TRUE(Physics::SphereCast({30, 1.3f, -10}, 0.5f, {0, 0, 1}, hit, 20))
            << "the radius reaches it";
        EXPECT_EQ(Physics::OverlapSphere({30, 0, 0}, 0.5f), (std::vector<Collider*>{box}));
        EXPECT_FALSE(Physics::Raycast({0, 0, -10}, {0, 0, 1}, hit, 20)) << "nothing left at the origin";
        EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 0.5f).empty());
        // Back to the origin and stepped, so that the second pass starts from the same state as
        // the first.
        box->transform().SetPosition({0, 0, 0});
        Step(3);
    }
    box->transform().SetPosition({0, 0, 20});
    // Switched off with its move still unseen by the broad phase. Had it stayed, the ray would
    // stop at 19 instead of reaching the sphere.
    box->gameObject().SetActive(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider(), kept);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 20}, 2).size(), 0u);
    Step(3);
}
// A cast on a layer of few bodies tests their bounds itself; one whose mask also takes in a crowded
// layer walks the broad phase. Crowded but far away, that layer changes nothing, so both casts must give
// the same answer to the bit: over rays and spheres in every direction through a cluster of each shape
// (a trigger among them), with bodies moved since the broad phase last saw them and after a step.
TEST_F(PhysicsQueryTest, CastsOnAFewBodiesLayerAnswerAsTheBroadPhaseWalkDoes) {
    const int barrier = LayerMask::NameToLayer("Barrier");
    std::vector<Collider*> few;
    for (int i = 0; i < 8; ++i) {
        Collider* c =
            MakeShape(Shape(i % 4), {float(i % 3) * 2.5f - 2.5f, float(i % 2), float(i / 3) * 2.5f});
        c->gameObject().SetLayer(barrier);
        few.push_back(c);
    }
    few[5]->SetIsTrigger(true);
    // The crowd stands on layer 0 at y = 100. Casts start no higher than y = 6, reach at most 30
    // and have a radius of at most 0.8, so they cannot touch it; it only makes the second mask a
    // crowded one.
    for (int i = 0; i < 40; ++i) MakeShape(Shape::Sphere, {float(i) * 3, 100, 0});
    Step(3);
    few[1]->transform().SetPosition({0, 0, 9});  // out of its old bounds, into other rays
    few[6]->transform().SetPosition({4, 3, 1});
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1, 1);
    int hits = 0;
    for (bool stepped : {false, true}) {
        if (stepped) Step(3);
        for (int i = 0; i < 400; ++i) {
            Vector3 from(unit(rng) * 12, unit(rng) * 6, unit(rng) * 12);
            Vector3 toward(unit(rng) * 3, unit(rng), 2.5f + unit(rng) * 3);
            // Radius, reach and trigger handling change with periods 3, 5 and 2. These share no
            // factor, so every combination comes up within 30 casts.
            float radius = i % 3 == 0 ? 0 : 0.4f * (1 + unit(rng));
            float reach = i % 5 == 0 ? 4.0f : 30.0f;
            auto triggers = i % 2 ? QueryTriggerInteraction::Collide : QueryTriggerInteraction::Ignore;
            RaycastHit alone, walked;
            bool a = Physics::SphereCast(from, radius, toward - from, alone, reach, 1 << barrier, triggers);
            // The added 1 is the bit of layer 0, where the crowd is; otherwise both calls get the
            // same arguments.
            bool w =
                Physics::SphereCast(from, radius, toward - from, walked, reach, (1 << barrier) | 1, triggers);
            ASSERT_EQ(a, w) << "cast " << i;
            if (!a) continue;
            ++hits;
            EXPECT_EQ(alone.collider(), walked.collider()) << "cast " << i;
            // Bytes are compared rather than values, since even a last-bit difference would mean
            // that the two routes compute differently.
            EXPECT_EQ(std::memcmp(&alone.distance, &walked.distance, sizeof(float)), 0) << "cast " << i;
            EXPECT_EQ(std::memcmp(&alone.point, &walked.point, sizeof(Vector3)), 0) << "cast " << i;
        }
    }
    // Guards against a test that passes because both routes agree on finding nothing.
    EXPECT_GT(hits, 200);
}

// Few bodies spread over the lowest, a middle and the highest layer (the sign bit of the mask): every
// mask finds the nearest body on exactly its own layers.
TEST_F(PhysicsQueryTest, CastsOnFewBodiesTakeEveryLayerOfTheirMask) {
    // The front faces come to z = 8, 5 and 2 for layers 0, 5 and 31.
    for (auto [layer, z] : {std::pair{0, 9.0f}, {5, 6.0f}, {31, 3.0f}})
        MakeShape(Shape::Box, {0, 0, z})->gameObject().SetLayer(layer);
    Step();
    struct Case {
        int mask;
        float distance;  // of the nearest hit; below zero: none
    };
    // The full mask finds layer 31 at 2, while bits 5 and 0 together must skip it and stop at 5.
    // The top bit is shifted as unsigned and then converted, giving a negative mask, which must
    // not be taken for an empty one. Layer 7 holds no body, and mask 0 selects none.
    for (Case c : {Case{~0, 2}, {int(1u << 31), 2}, {(1 << 5) | 1, 5}, {1, 8}, {1 << 7, -1}, {0, -1}}) {
        RaycastHit hit;
        bool found = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, c.mask);
        EXPECT_EQ(found, c.distance >= 0) << "mask " << c.mask;
        if (found) {
            EXPECT_NEAR(hit.distance, c.distance, 1e-5f) << "mask " << c.mask;
        }
    }
}

// A mesh swept often looks only at the triangles in the cells of a grid that the sweep's box meets. A
// bumpy, tilted sheet of triangles answers every ray and sphere (from above, from inside its bounds,
// along it, from far off, starting on it) exactly as the same mesh looked through whole.
TEST(WorldShapeTest, AMeshSweptThroughItsGridAnswersAsLookedThroughWhole) {
    WorldShape sheet;
    sheet.kind = ShapeKind::Mesh;
    auto corner = [](int x, int z) {
        return Vector3(float(x) * 0.7f,
                       std::sin(float(x) * 0.9f) * std::cos(float(z) * 0.6f) + float(z) * 0.2f,
                       float(z) * 0.55f);
    };
    // Each cell gives two triangles, 288 in all, stored as a flat list with three corners to a
    // triangle. Neighbours compute their shared corners from the same integers, so the sheet has
    // no cracks.
    for (int x = 0; x < 12; ++x)
        for (int z = 0; z < 12; ++z)
            sheet.triangles.insert(sheet.triangles.end(),
                                   {corner(x, z), corner(x + 1, z), corner(x, z + 1), corner(x + 1, z),
                                    corner(x + 1, z + 1), corner(x, z + 1)});
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1, 1);
    int hits = 0, gridded = 0;
    for (int i = 0; i < 3000; ++i) {
        Vector3 from(4 + unit(rng) * 7, unit(rng) * 4, 3.3f + unit(rng) * 6);
        if (i % 7 == 0) from = sheet.triangles[size_t(i) % sheet.triangles.size()];  // on the sheet
        // Every third direction is almost level, so that the sweep runs along the sheet and passes
        // through many cells.
        Vector3 d = Vector3(unit(rng), unit(rng) * (i % 3 ? 1.0f : 0.05f), unit(rng)).Normalized();
        float radius = i % 2 ? 0 : 0.3f * (1 + unit(rng));
        float reach = i % 4 ? 3.0f : 40.0f;
        WorldShape whole = sheet;
        // The copy carries over the grid and the sweep count that SweepSphere keeps in the shape.
        // Both are cleared for each sweep, so that the copy never gathers enough sweeps to get a
        // grid of its own.
        whole.grid = nullptr;
        whole.sweeps = 0;
        auto expected = SweepSphere(whole, from, d, radius, reach);
        auto got = SweepSphere(sheet, from, d, radius, reach);
        gridded += sheet.grid != nullptr;
        ASSERT_EQ(got.has_value(), expected.has_value()) << "sweep " << i;
        if (!got) continue;
        ++hits;
        // This compares the raw bytes of the whole struct. If ShapeHit ever gains padding, equal
        // hits could differ here.
        ASSERT_EQ(std::memcmp(&*got, &*expected, sizeof(ShapeHit)), 0) << "sweep " << i;
    }
    EXPECT_GT(hits, 150);
    // At most 99 of the 3000 sweeps may run before the grid exists; otherwise the comparison would
    // mostly set the whole search against itself.
    EXPECT_GT(gridded, 2900) << "the grid was made and used";
}

TEST_F(PhysicsQueryTest, OverlapSphereListsTouchingCollidersInJoinOrder) {
    Collider* a = MakeShape(Shape::Box, {0, 0, 0});
    Collider* b = MakeShape(Shape::Sphere, {2.4f, 0, 0});
    Collider* c = MakeShape(Shape::Capsule, {-2.9f, 0, 0});
    MakeShape(Shape::Mesh, {0, 0, 10});
    b->gameObject().SetLayer(LayerMask::NameToLayer("Barrier"));
    // The query sphere spans x = -0.5 to 1.5: it cuts the box and reaches the sphere's surface at
    // 1.4, but not the capsule's at -1.9. The next query, from -2 to 1, takes in the capsule and
    // leaves the sphere out.
    EXPECT_EQ(Physics::OverlapSphere({0.5f, 0, 0}, 1), (std::vector<Collider*>{a, b}));
    EXPECT_EQ(Physics::OverlapSphere({-0.5f, 0, 0}, 1.5f), (std::vector<Collider*>{a, c}));
    EXPECT_EQ(Physics::OverlapSphere({0.5f, 0, 0}, 1, LayerMask::GetMask("Barrier")),
              (std::vector<Collider*>{b}));
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 6}, 0.5f));
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 8.6f}, 0.5f)) << "the mesh box's face at z = 9";
}

TEST(LayerMaskTest, LayersByNameAndTheCollisionMatrix) {
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("Barrier"), 7);
    EXPECT_EQ(LayerMask::NameToLayer("NoSuchLayer"), -1);
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);
    EXPECT_EQ(LayerMask::LayerToName(7), "Barrier");
    EXPECT_EQ(LayerMask::LayerToName(3), "");
    EXPECT_EQ(LayerMask::LayerToName(40), "");
    EXPECT_EQ(LayerMask::GetMask("Default", "Barrier"), 1 | (1 << 7));
    // An unknown name adds no bit; its -1 must not be used as a shift.
    EXPECT_EQ(LayerMask::GetMask("Default", "NoSuchLayer"), 1);
    const auto& s = ProjectSettings::Current();
    int detector = LayerMask::NameToLayer("Detector"), character = LayerMask::NameToLayer("Character");
    EXPECT_FALSE(s.LayersCollide(detector, detector));
    // Asked in both orders, because the matrix has to be symmetric.
    EXPECT_TRUE(s.LayersCollide(detector, character));
    EXPECT_TRUE(s.LayersCollide(character, detector));
}

TEST(LayerMaskTest, ABadSettingsFileNamesTheFileAndFieldAndChangesNothing) {
    auto dir = testing_support::MakeTempDir("bumpa-settings");
    // With an empty path the file below would be written into the working directory.
    ASSERT_FALSE(dir.empty());
    // Each text breaks one rule, and the second string is a part of the message that must point to
    // it.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"layers": ["Default", "A", "A"]})", "used twice"},
        {R"({"layers": [""]})", "layer 0"},
        {R"({"ignoredCollisions": [["Default", "Nope"]]})", "ignoredCollisions"},
        {R"({"gravity": [0, 1]})", "gravity"},
        {R"({"navigation": {"agentRadius": -1}})", "navigation.agentRadius"},
        {R"({"navigation": {"walkableLayers": ["Nope"]}})", "walkableLayers"},
        {R"(not json)", "not valid JSON"},
    };
    for (auto [text, expected] : cases) {
        auto file = dir / "ProjectSettings.json";
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // Load reads it.
        std::ofstream(file) << text;
        std::string error;
        EXPECT_FALSE(ProjectSettings::Load(file, error)) << text;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        // Checked after each failure: the first text brings a layer list of its own, which would
        // lose this name if it were taken over before the error was found.
        EXPECT_EQ(LayerMask::NameToLayer("Barrier"), 7) << "the shipped settings stay";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
