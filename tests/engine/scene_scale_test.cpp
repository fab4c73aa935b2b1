// The scene core's bookkeeping: hook lists, the active-in-hierarchy flag, cached world poses and the
// per-owner indexes of routines and tweens.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/game_object.h"
#include "engine/tween/tween_manager.h"
#include "support/expect_math.h"
#include "support/runtime_fixture.h"

using namespace engine;
using testing_support::ExpectNear;

namespace {

// Hooks of different objects append to this one list, which makes their order across objects
// comparable.
std::vector<std::string> g_calls;

// Overrides no hook, so it must count as a component without entering a hook list.
class DataOnly : public Component {
public:
    BUMPA_COMPONENT(DataOnly)
    int value = 0;
};

class UpdatesOnly : public Component {
public:
    BUMPA_COMPONENT(UpdatesOnly)
    std::string label = "u";
    void Update() override { g_calls.push_back(label + ".Update"); }
};

class StartsOnly : public Component {
public:
    BUMPA_COMPONENT(StartsOnly)
    std::string label = "s";
    void Start() override { g_calls.push_back(label + ".Start"); }
};

// The hook comes from a base class that is not Component: the derived class must still be visited.
class LateBase : public Component {
public:
    void LateUpdate() override { g_calls.push_back("late"); }
};
class LateDerived : public LateBase {
public:
    BUMPA_COMPONENT(LateDerived)
};

// Waits far longer than the test steps, so a Sleeper routine ends only when something stops it.
class Sleeper : public Component {
public:
    BUMPA_COMPONENT(Sleeper)
    Routine Sleep() { co_yield WaitForSeconds{1000}; }
};

class SceneScaleTest : public testing_support::RuntimeTest {
protected:
    // The list is global and outlives a test, so it is emptied here to keep one test's calls out
    // of the next.
    void SetUp() override {
        RuntimeTest::SetUp();
        g_calls.clear();
    }
};

TEST_F(SceneScaleTest, FramePassesListOnlyTheComponentsThatOverrideTheirHook) {
    GameObject* o = GameObject::Create("o");
    o->AddComponent<DataOnly>();
    o->AddComponent<UpdatesOnly>();
    o->AddComponent<LateDerived>();
    EXPECT_EQ(scene().HookListSize(kHookUpdate), 1u);
    EXPECT_EQ(scene().HookListSize(kHookLateUpdate), 1u);
    EXPECT_EQ(scene().HookListSize(kHookFixedUpdate), 0u);
    Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"u.Update", "late"}));

    // Destroying leaves a hole that the frame's end closes once.
    for (int i = 0; i < 50; ++i) GameObject::Create("x")->AddComponent<UpdatesOnly>();
    Step();
    // Destroy only marks the object until the frame ends, so the roots can be walked while it is
    // called.
    for (auto& root : scene().Roots())
        if (root->Name() == "x") Destroy(root.get());
    Step();
    // The list held 51 entries, one from o and 50 from the x objects, and must shrink back to the
    // one from o.
    EXPECT_EQ(scene().HookListSize(kHookUpdate), 1u);
    EXPECT_EQ(scene().ComponentCount(), 3u);
}

TEST_F(SceneScaleTest, StartsRunInCreationOrderWhateverOrderTheyWereEnabledIn) {
    std::vector<StartsOnly*> cs;
    for (const char* label : {"a", "b", "c"}) {
        auto* c = GameObject::Create(label)->AddComponent<StartsOnly>();
        c->label = label;
        // Disabled before any frame has run, so Start is still owed to each of them.
        c->SetEnabled(false);
        cs.push_back(c);
    }
    Step();
    EXPECT_TRUE(g_calls.empty()) << "disabled components wait for their start";
    cs[2]->SetEnabled(true);
    // The last one was enabled first, yet a.Start must come before c.Start because a was created
    // earlier.
    cs[0]->SetEnabled(true);
    Step();
    cs[1]->SetEnabled(true);
    cs[1]->SetEnabled(false);  // enabled and disabled again before a frame: no start
    Step();
    cs[1]->gameObject().SetActive(false);
    // Enabling is not enough while the object is inactive; the start stays pending until the
    // object is active as well.
    cs[1]->SetEnabled(true);
    Step();
    cs[1]->gameObject().SetActive(true);
    Step();
    // A second frame shows that Start does not run again.
    Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Start", "c.Start", "b.Start"}));
    EXPECT_EQ(scene().HookListSize(kHookStart), 0u);
}

TEST_F(SceneScaleTest, ActiveInHierarchyFollowsEveryActivationAndParentChange) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b", &a->transform());
    GameObject* c = GameObject::Create("c", &b->transform());
    GameObject* other = GameObject::Create("other");
    auto active = [&] {
        return std::vector<bool>{a->ActiveInHierarchy(), b->ActiveInHierarchy(), c->ActiveInHierarchy()};
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<bool> expected;
    };
    // The cases build on each other: each change applies to the hierarchy the previous one left.
    // Switching the root back on, for example, gives true, false, false because the middle was
    // switched off in the case before.
    const Case cases[] = {
        {"root off", [&] { a->SetActive(false); }, {false, false, false}},
        {"middle off under an inactive root", [&] { b->SetActive(false); }, {false, false, false}},
        {"root on, middle still off", [&] { a->SetActive(true); }, {true, false, false}},
        {"leaf moved to an active root",
         [&] { c->transform().SetParent(&other->transform()); },
         {true, false, true}},
        {"that root off", [&] { other->SetActive(false); }, {true, false, false}},
        {"leaf back under the inactive middle",
         [&] { c->transform().SetParent(&b->transform()); },
         {true, false, false}},
        {"middle on", [&] { b->SetActive(true); }, {true, true, true}},
    };
    for (const Case& k : cases) {
        k.change();
        EXPECT_EQ(active(), k.expected) << k.what;
    }
    // The parent is still off from the cases above, so a new child is inactive in the hierarchy
    // although its own flag is on.
    GameObject* late = GameObject::Create("late", &other->transform());
    EXPECT_FALSE(late->ActiveInHierarchy());
    EXPECT_TRUE(late->ActiveSelf());
}

// The world pose of a chain, computed from scratch with the matrices, against the cached reads.
void ExpectPoseMatchesChain(const Transform& t) {
    Matrix4x4 m = Matrix4x4::Identity();
    Quaternion r = Quaternion::Identity();
    Vector3 s = Vector3::One();
    std::vector<const Transform*> chain;
    // Parents are put in front, so the products below run from the root down to t. Matrix and
    // quaternion products depend on their order.
    for (const Transform* at = &t; at; at = at->Parent()) chain.insert(chain.begin(), at);
    for (const Transform* at : chain) {
        m = m * Matrix4x4::TRS(at->LocalPosition(), at->LocalRotation(), at->LocalScale());
        r = r * at->LocalRotation();
        // The lossy scale is the product of the local scales axis by axis, so it is built apart
        // from the matrix.
        s = Vector3::Scale(s, at->LocalScale());
    }
    ExpectNear(t.Position(), m.MultiplyPoint({0, 0, 0}));
    // Rotations are compared by what they do to a vector, because a quaternion and its negative
    // describe the same turn but differ in every component.
    ExpectNear(t.Rotation() * Vector3::Forward(), r * Vector3::Forward());
    ExpectNear(t.LossyScale(), s);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(t.LocalToWorldMatrix().m[size_t(i)], m.m[size_t(i)], 1e-4f) << i;
}

TEST_F(SceneScaleTest, CachedWorldPosesFollowEveryChangeUpTheChain) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b", &a->transform());
    GameObject* c = GameObject::Create("c", &b->transform());
    GameObject* d = GameObject::Create("d");
    Transform &ta = a->transform(), &tb = b->transform(), &tc = c->transform(), &td = d->transform();
    tc.SetLocalPosition({0, 1, 2});
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // These changes add up as well. The leaf hangs under d for two of them and then returns to b,
    // so the same pose is checked through both chains.
    const Case cases[] = {
        {"root moves",
         [&] {
             ta.SetLocalPosition({5, 0, 0});
         }},
        {"middle turns",
         [&] {
             tb.SetLocalEulerAngles({0, 90, 0});
         }},
        {"root scales",
         [&] {
             ta.SetLocalScale({2, 2, 2});
         }},
        {"leaf set in world space",
         [&] {
             tc.SetPosition({1, 1, 1});
         }},
        {"middle set in world space",
         [&] {
             tb.SetPositionAndRotation({0, 3, 0}, Quaternion::Euler({10, 0, 0}));
         }},
        {"leaf moves under another root", [&] { tc.SetParent(&td); }},
        {"that root turns",
         [&] {
             td.SetLocalEulerAngles({0, 0, 45});
         }},
        {"leaf back, keeping its local pose", [&] { tc.SetParent(&tb, false); }},
        {"root rotates by a delta",
         [&] {
             ta.Rotate({0, 30, 0});
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        (void)tc.Position();  // read first, so the change must invalidate a cached pose
        // The version has to move for a change to the leaf itself, to an ancestor or to its parent
        // link, since readers may rely on it to notice a stale pose.
        uint64_t before = tc.WorldVersion();
        k.change();
        EXPECT_NE(tc.WorldVersion(), before);
        ExpectPoseMatchesChain(tc);
        // The middle is checked too, so that a change which refreshes the leaf cannot leave its
        // parent behind.
        ExpectPoseMatchesChain(tb);
    }
    uint64_t steady = tc.WorldVersion();
    td.SetLocalPosition({9, 9, 9});  // not an ancestor any more
    EXPECT_EQ(tc.WorldVersion(), steady);

    // Writing what is already there leaves the cached poses be; a zero of the other sign is a write.
    tb.SetLocalPosition({0, 0, 0});
    // Each setter gets the value it would return, so nothing may be invalidated. The world
    // position case uses the root, where no parent transform has to be undone first.
    const Case writes[] = {
        {"same local position", [&] { tb.SetLocalPosition(tb.LocalPosition()); }},
        {"same local rotation", [&] { tb.SetLocalRotation(tb.LocalRotation()); }},
        {"same local scale", [&] { tb.SetLocalScale(tb.LocalScale()); }},
        {"same world position of a root", [&] { ta.SetPosition(ta.Position()); }},
        {"same local pose", [&] { tb.SetLocalPositionAndRotation(tb.LocalPosition(), tb.LocalRotation()); }},
        {"negative zero",
         [&] {
             // In C++ -0.0f == 0.0f is true, so a plain comparison would take this for an
             // unchanged value. The version must move although the position still reads the same.
             tb.SetLocalPosition({-0.0f, 0, 0});
         }},
    };
    for (const Case& k : writes) {
        SCOPED_TRACE(k.what);
        Vector3 before = tc.Position();
        uint64_t version = tc.WorldVersion();
        k.change();
        bool signFlip = std::string_view(k.what) == "negative zero";
        EXPECT_EQ(tc.WorldVersion() != version, signFlip);
        ExpectNear(tc.Position(), before);
        ExpectPoseMatchesChain(tc);
    }
}

TEST_F(SceneScaleTest, StoppingAnOwnersRoutinesLeavesEveryOtherRoutineRunning) {
    auto* a = GameObject::Create("a")->AddComponent<Sleeper>();
    auto* b = GameObject::Create("b")->AddComponent<Sleeper>();
    std::vector<RoutineId> ofA, ofB;
    for (int i = 0; i < 3; ++i) ofA.push_back(a->StartRoutine(a->Sleep()));
    for (int i = 0; i < 3; ++i) ofB.push_back(b->StartRoutine(b->Sleep()));
    RoutineRunner& routines = runtime->routines();
    // Taking out the middle one of three checks that the owner's other two entries stay intact.
    routines.Stop(ofB[1]);
    a->StopAllRoutines();
    for (RoutineId id : ofA) EXPECT_FALSE(routines.IsRunning(id));
    EXPECT_TRUE(routines.IsRunning(ofB[0]));
    EXPECT_FALSE(routines.IsRunning(ofB[1]));
    EXPECT_TRUE(routines.IsRunning(ofB[2]));
    // Six were started; one was stopped by id and three with their owner, which leaves two.
    EXPECT_EQ(routines.RunningCount(), 2);
    ofA.push_back(a->StartRoutine(a->Sleep()));  // an owner that stopped everything can start again
    Destroy(&b->gameObject());
    Step();
    // Destroying b ends its last two routines, so only the one a started afterwards remains.
    EXPECT_EQ(routines.RunningCount(), 1);
    EXPECT_TRUE(routines.IsRunning(ofA.back()));
}

TEST_F(SceneScaleTest, TweensAreFoundByTheirCurrentTargetAndIdOnly) {
    TweenManager& tweens = runtime->tweens();
    float x = 0, y = 0;
    // Only the addresses of these variables matter; they serve as the keys for targets and ids.
    int keyA = 0, keyB = 0, keyC = 0;
    auto make = [&](float& v) {
        // Capturing the reference parameter refers to the x or y passed in, so both lambdas stay
        // valid after make returns.
        return tweens.To([&v] { return v; }, [&v](float f) { v = f; }, 1.0f, 10.0f);
    };
    Tween retargeted = make(x).SetTarget(&keyA);
    // Setting a new target must also remove the tween from the entries of the old one, or killing
    // keyA below would hit it.
    retargeted.SetTarget(&keyB);
    // Target and id are the same key here, so the tween can be reached in two ways but must be
    // killed and counted once.
    make(y).SetTarget(&keyC).SetId(&keyC);  // the same key twice counts once
    Tween byId = make(y).SetTarget(&keyA).SetId(&keyB);
    EXPECT_EQ(tweens.Kill(&keyA), 1);  // only byId still has A
    EXPECT_FALSE(byId.IsActive());
    EXPECT_TRUE(retargeted.IsActive());
    EXPECT_EQ(tweens.Kill(&keyC), 1);
    Step();  // the killed slots are recycled
    // May occupy a slot freed above, so the keys of the former tween must no longer lead to it.
    Tween reused = make(x).SetTarget(&keyB);
    EXPECT_EQ(tweens.Kill(&keyA), 0);
    EXPECT_EQ(tweens.Kill(&keyC), 0);
    // Finds the retargeted and the reused tween. byId also carried keyB as its id but was killed
    // before, so it does not make a third.
    EXPECT_EQ(tweens.Kill(&keyB), 2);
    EXPECT_FALSE(reused.IsActive());
    EXPECT_FALSE(tweens.IsTweening(&keyB));
}

}  // namespace
