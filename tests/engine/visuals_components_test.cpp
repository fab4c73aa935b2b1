/*
 * Exercises the rendering-side components in a runtime that is stepped by hand: primitive meshes,
 * shared materials, the sets of active components, camera projection, particles and key input. The
 * fixture fixes the screen size before each of its tests, and the pixel numbers in the camera
 * checks rest on it. Tests build objects, change them, and step the runtime where an effect lands
 * only with a frame. Two of the checks compare the engine with a slower way to the same answer: a
 * scene search for the active sets, and freshly built matrices for the camera.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/animation/skinned_mesh_renderer.h"
#include "engine/platform/input.h"
#include "engine/platform/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/button.h"
#include "engine/visuals/camera.h"
#include "engine/visuals/mesh_renderer.h"
#include "engine/visuals/particle_effect.h"
#include "support/runtime_fixture.h"

using namespace engine;

namespace {

class RenderComponentsTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // With this size the screen centre is (270, 480) and the aspect is 540 / 960 = 0.5625. A
        // test that resizes the screen does so from this starting point.
        Screen::Set(540, 960, 160);
    }
};

TEST(RenderMesh, EveryPrimitiveIsAClosedSetOfValidTrianglesWithinItsBounds) {
    struct Case {
        PrimitiveType type;
        // Disc and Plane are flat, so their y is 0: the height check then asks that their highest
        // vertex lie at 0, within the tolerance.
        Vector3 half;  // half extents
    };
    const Case cases[] = {
        {PrimitiveType::Box, {0.5f, 0.5f, 0.5f}},  {PrimitiveType::Sphere, {0.5f, 0.5f, 0.5f}},
        {PrimitiveType::Capsule, {0.5f, 1, 0.5f}}, {PrimitiveType::Cylinder, {0.5f, 1, 0.5f}},
        {PrimitiveType::Disc, {0.5f, 0, 0.5f}},    {PrimitiveType::Plane, {0.5f, 0, 0.5f}}};
    for (auto& c : cases) {
        const Mesh& m = *Mesh::Primitive(c.type);
        SCOPED_TRACE(int(c.type));
        ASSERT_FALSE(m.indices.empty());
        EXPECT_EQ(m.indices.size() % 3, 0u);
        EXPECT_EQ(m.normals.size(), m.vertices.size());
        // An index equal to the vertex count is already out of range, hence strictly less. The
        // assert leaves the test at the first bad index instead of printing a failure for each
        // one.
        for (auto i : m.indices) ASSERT_LT(i, m.vertices.size());
        // The bounds checks alone would also pass a mesh that is too small, so the largest
        // coordinates are gathered to prove that the top is really reached.
        Vector3 mx;
        for (auto& v : m.vertices) {
            EXPECT_LE(std::fabs(v.x), c.half.x + 1e-4f);
            EXPECT_LE(std::fabs(v.y), c.half.y + 1e-4f);
            mx = {std::max(mx.x, v.x), std::max(mx.y, v.y), std::max(mx.z, v.z)};
        }
        EXPECT_NEAR(mx.y, c.half.y, 1e-4f) << "reaches its full height";
        for (auto& n : m.normals) EXPECT_NEAR(n.Magnitude(), 1, 1e-4f);
    }
}

TEST_F(RenderComponentsTest, MaterialsAreSharedUntilARendererChangesItsOwn) {
    auto* a = GameObject::Create("a")->AddComponent<MeshRenderer>();
    auto* b = GameObject::Create("b")->AddComponent<MeshRenderer>();
    auto shared = std::make_shared<Material>(Material{Color{1, 0, 0, 1}});
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);
    // Changed through the shared pointer, not through a renderer, so whoever still holds this
    // material sees the new colour.
    shared->color = Color{0, 1, 0, 1};
    EXPECT_EQ(b->GetColor(), Color(0, 1, 0, 1));
    a->SetColor(Color{0, 0, 1, 1});
    EXPECT_EQ(b->GetColor(), Color(0, 1, 0, 1)) << "a copied the material before changing it";

    // This is the mesh the renderer goes on using, not a detached copy, as the address check at
    // the end shows. Edits are made in place and then announced with MarkChanged.
    Mesh& m = a->EditableMesh();
    uint64_t v = m.Version();
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    m.indices = {0, 1, 2};
    m.RecalculateNormals();
    m.MarkChanged();
    EXPECT_GT(m.Version(), v);
    // The triangle lies flat in the xz plane, so its normal is (0, 1, 0) or (0, -1, 0) depending
    // on the winding. The absolute value accepts both.
    EXPECT_NEAR(std::fabs(m.normals[0].y), 1, 1e-5f);
    EXPECT_EQ(&a->GetMesh(), &m);
}

// What the window draws each frame comes from each kind's own set instead of a search of the scene: the
// set holds exactly what the search would find, through enabling, activation, reparenting and destruction.
template <class T>
void ExpectTheSetIsWhatASearchFinds(const std::function<void()>& step) {
    // Both lists are sorted by address because the order of members is not part of the rule.
    // Compared element by element, a missing, extra or doubled member still fails.
    auto set = [] {
        std::vector<T*> v = T::Active();
        std::sort(v.begin(), v.end());
        return v;
    };
    auto search = [] {
        std::vector<T*> v = Runtime::Current().scene().FindAllActive<T>();
        std::sort(v.begin(), v.end());
        return v;
    };
    GameObject* parent = GameObject::Create("parent");
    T* a = GameObject::Create("a", &parent->transform())->template AddComponent<T>();
    T* b = GameObject::Create("b")->template AddComponent<T>();
    GameObject* c = GameObject::Create("c");
    c->SetActive(false);
    c->template AddComponent<T>();  // made asleep: joins when its object wakes
    struct Change {
        const char* what;
        std::function<void()> apply;
        // How many of a, b and c are enabled on an active object after this change, counted by
        // hand.
        size_t members;
    };
    // The changes build on one another and must stay in this order. The set starts as a and b,
    // with c asleep; a leaves and returns, leaves again with its parent and returns once
    // reparented; c makes it 3; then destroying b's object and a's component leaves only c.
    const Change changes[] = {
        {"made", [] {}, 2},
        {"a disabled", [&] { a->SetEnabled(false); }, 1},
        {"a enabled again", [&] { a->SetEnabled(true); }, 2},
        {"its parent deactivated", [&] { parent->SetActive(false); }, 1},
        {"moved out from under it", [&] { a->transform().SetParent(nullptr); }, 2},
        {"c woken", [&] { c->SetActive(true); }, 3},
        {"b's object destroyed", [&] { Destroy(&b->gameObject()); }, 2},
        {"a's component destroyed", [&] { Destroy(a); }, 1},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        step();  // destruction lands at the end of the frame
        EXPECT_EQ(set(), search());
        // The fixed number catches the case where the set and the search are wrong in the same way
        // and so still agree.
        EXPECT_EQ(T::Active().size(), change.members);
    }
}

TEST_F(RenderComponentsTest, TheDrawnSetsHoldWhatASearchOfTheSceneWouldFind) {
    {
        SCOPED_TRACE("skinned mesh renderers");
        // The step is handed in because the helper is a free function and cannot reach the
        // fixture's Step. Objects left over from this run do not disturb the next one, whose
        // counts are of another component type.
        ExpectTheSetIsWhatASearchFinds<SkinnedMeshRenderer>([&] { Step(); });
    }
    {
        SCOPED_TRACE("buttons");
        ExpectTheSetIsWhatASearchFinds<Button>([&] { Step(); });
    }
}

TEST_F(RenderComponentsTest, TheCameraProjectsTheWorldOntoScreenPixelsAndBack) {
    auto* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    cam->gameObject().SetTag("MainCamera");
    // A second camera without the tag: main() must pick by tag and not merely return some camera.
    GameObject::Create("Other")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    cam->transform().SetPosition({0, 10, -10});
    // Turned after it is placed, since the direction to the target depends on where the camera
    // stands.
    cam->transform().LookAt({0, 0, 0});

    Vector3 center = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(center.x, 270, 1e-2f);
    EXPECT_NEAR(center.y, 480, 1e-2f);
    // z is the depth in front of the camera in world units: from (0, 10, -10) to the origin that
    // is sqrt(100 + 100), about 14.14.
    EXPECT_NEAR(center.z, std::sqrt(200.0f), 1e-3f);
    EXPECT_GT(cam->WorldToScreenPoint({1, 0, 0}).x, 270) << "world right is screen right";
    EXPECT_GT(cam->WorldToScreenPoint({0, 0, 1}).y, 480) << "farther away is higher on screen";

    Ray ray = cam->ScreenPointToRay({400, 300});
    // Solves origin.y + t * direction.y = 0 for t; with a height of 10 and a direction.y of -0.5,
    // t would be 20. Pixel row 300 is below the centre row 480, so the ray points downwards and
    // does meet the ground.
    Vector3 hit = ray.GetPoint(-ray.origin.y / ray.direction.y);  // onto the ground plane
    Vector3 back = cam->WorldToScreenPoint(hit);
    EXPECT_NEAR(back.x, 400, 0.05f);
    EXPECT_NEAR(back.y, 300, 0.05f);
}

TEST_F(RenderComponentsTest, TheCameraKeepsItsMatricesOnlyUntilWhatTheyAreMadeOfChanges) {
    auto* rig = GameObject::Create("Rig");
    auto* cam = GameObject::Create("Camera", &rig->transform())->AddComponent<Camera>();
    cam->transform().SetLocalPosition({0, 10, -10});
    cam->transform().LookAt({0, 0, 0});
    // What the camera gave before it kept anything: both matrices made afresh at every call.
    auto afresh = [&](Vector3 world) {
        Transform& t = cam->transform();
        // The scale is given as one, so only position and rotation shape the view.
        Matrix4x4 view = Matrix4x4::TRS(t.Position(), t.Rotation(), Vector3::One()).Inverse();
        Matrix4x4 proj = Matrix4x4::Perspective(cam->FieldOfView(), cam->Aspect(), cam->NearClipPlane(),
                                                cam->FarClipPlane());
        // Normalised coordinates run from -1 to 1 and are stretched to pixels, so 0 becomes half
        // the width, 270 of 540. The depth returned is taken from view space, which is why the
        // clip planes leave it alone.
        Vector3 v = view.MultiplyPoint(world), ndc = proj.MultiplyPoint(v);
        return Vector3{(ndc.x * 0.5f + 0.5f) * float(Screen::Width()),
                       (ndc.y * 0.5f + 0.5f) * float(Screen::Height()), v.z};
    };
    const Vector3 point{1.5f, 0.25f, 2};
    struct Case {
        const char* change;
        std::function<void()> apply;
        bool movesThePoint;  // the clip planes change depth only, not where a point lands
    };
    // Each case starts from the state the one before it left. "same size again" needs this: it
    // repeats the size just set, so nothing about the result may change.
    const Case cases[] = {
        {"camera moved",
         [&] {
             cam->transform().SetLocalPosition({0.5f, 9, -11});
         },
         true},
        {"camera turned",
         [&] {
             cam->transform().LookAt({0.5f, 0, 1});
         },
         true},
        {"parent moved",
         [&] {
             // Only the parent moves, and the camera's local values stay as they were. A camera
             // that watched just its own transform would keep a stale view here.
             rig->transform().SetPosition({-2, 0, 1});
         },
         true},
        {"field of view", [&] { cam->SetFieldOfView(45); }, true},
        {"screen resized (aspect)", [&] { Screen::Set(960, 540, 160); }, true},
        {"same size again", [&] { Screen::Set(960, 540, 160); }, false},
        {"near plane", [&] { cam->SetNearClipPlane(1); }, false},
        {"far plane", [&] { cam->SetFarClipPlane(80); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // These calls also make the camera work out its matrices before the change. Without them
        // there would be nothing kept that could turn out stale afterwards.
        Vector3 before = cam->WorldToScreenPoint(point);
        Matrix4x4 projBefore = cam->ProjectionMatrix();
        c.apply();
        Vector3 after = cam->WorldToScreenPoint(point), expected = afresh(point);
        // Bit for bit: labels must land on the pixels they landed on before the matrices were kept.
        EXPECT_EQ(after.x, expected.x);
        EXPECT_EQ(after.y, expected.y);
        EXPECT_EQ(after.z, expected.z);
        // Looking at x is enough, because each change marked true shifts the point sideways.
        if (c.movesThePoint) {
            EXPECT_NE(after.x, before.x);
        }
        Matrix4x4 proj = Matrix4x4::Perspective(cam->FieldOfView(), cam->Aspect(), cam->NearClipPlane(),
                                                cam->FarClipPlane());
        EXPECT_EQ(cam->ProjectionMatrix().m, proj.m);
        // Picks out the near and far plane cases by their names. The point stays where it was
        // there, so only the projection matrix can show that the change was noticed.
        if (std::string_view(c.change).ends_with("plane")) {
            EXPECT_NE(proj.m, projBefore.m);
        }
    }
}

TEST_F(RenderComponentsTest, ParticlesBurstFlyAndDieInGameTime) {
    auto* fx = GameObject::Create("Puff")->AddComponent<ParticleEffect>();
    fx->burstCount = 12;
    fx->startLifetime = 0.5f;
    fx->duration = 0.2f;
    fx->seed = 7;
    fx->startColors = {Color{1, 0, 0, 1}};
    fx->endColor = Color{1, 0, 0, 0};
    fx->Play();
    ASSERT_EQ(fx->Particles().size(), 12u);
    // 6 steps of 0.05 s make 0.3 s: past the duration of 0.2 s, so the effect no longer plays, but
    // short of the 0.5 s lifetime, so the particles are still in flight and partly faded.
    Step(6, 0.05f);
    for (auto& p : fx->Particles()) {
        EXPECT_GT(p.position.y, 0) << "emitted upwards";
        EXPECT_LT(p.color.a, 1);
    }
    EXPECT_FALSE(fx->IsPlaying());
    // Another 0.5 s brings the total to 0.8 s, beyond the lifetime of the burst.
    Step(10, 0.05f);
    EXPECT_TRUE(fx->Particles().empty());
    EXPECT_FALSE(fx->IsAlive());

    clock().SetTimeScale(0);
    fx->Play();
    // 1.5 s of frames would outlast the lifetime three times over if the particles did not follow
    // the scaled clock.
    Step(30, 0.05f);
    EXPECT_EQ(fx->Particles().size(), 12u) << "paused game time holds the particles";
}

TEST_F(RenderComponentsTest, KeyPressesLandAtTheNextFrameAndEscapeIsTheBackButton) {
    int backs = 0;
    auto token = Input::BackPressed.Add([&] { ++backs; });
    // Queued keys take effect when Input::BeginFrame runs, so it is tied to the start of each
    // frame. Until a Step, a queued press is neither seen nor reported.
    runtime->FrameBegan.Add([] { Input::BeginFrame(); });
    Input::QueueKeyDown(KeyCode::Escape);
    EXPECT_EQ(backs, 0);
    Step();
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    // GetKeyDown holds for just the frame the press landed in, while GetKey stays true until the
    // release is taken in.
    Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    Input::QueueKeyUp(KeyCode::Escape);
    Step();
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_EQ(backs, 1);
    // The event belongs to Input and outlasts this test, while the handler refers to the local
    // counter, so it has to be taken off before the counter goes.
    Input::BackPressed.Remove(token);
}

}  // namespace
