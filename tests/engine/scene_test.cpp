/*
 * Checks the life of game objects and components: the order of hooks, handles, lookups, parenting,
 * copying, scene loading, fixed steps and application events. Traced appends each hook call to a
 * shared list, which the fixture empties before a test and tests clear again to look at one phase
 * alone. Awake and OnEnable run inside the call that adds or activates a component, while Start
 * and the stepping hooks need a Step. Destroy also takes effect only in a Step, at the end of that
 * frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/scene/archive.h"
#include "engine/scene/game_object.h"
#include "support/runtime_fixture.h"

using namespace engine;

namespace {

std::vector<std::string> g_trace;

class Traced : public Component {
public:
    BUMPA_COMPONENT(Traced)
    std::string label = "t";
    void Awake() override { g_trace.push_back(label + ".Awake"); }
    void OnEnable() override { g_trace.push_back(label + ".OnEnable"); }
    void Start() override { g_trace.push_back(label + ".Start"); }
    void FixedUpdate() override { g_trace.push_back(label + ".FixedUpdate"); }
    void Update() override { g_trace.push_back(label + ".Update"); }
    void LateUpdate() override { g_trace.push_back(label + ".LateUpdate"); }
    void OnDisable() override { g_trace.push_back(label + ".OnDisable"); }
    void OnDestroy() override { g_trace.push_back(label + ".OnDestroy"); }
    // The label is listed as a field so that a copied component logs under the label of its
    // source.
    void Configure(Archive& a) override { a.Field("label", label); }
};

class Holder : public Component {
public:
    BUMPA_COMPONENT(Holder)
    int count = 0;
    std::vector<float> weights;
    Ref<Traced> inner;
    Ref<GameObject> outside;
    // Lists a plain value, a vector and two references, so copying can be checked for each kind.
    void Configure(Archive& a) override {
        a.Field("count", count).Field("weights", weights).Field("inner", inner).Field("outside", outside);
    }
};

// More component classes than a lookup keeps answers for, some reached through a second base.
template <int N>
class Numbered : public Component {
public:
    // Each N makes a separate class, which gives many component types from one template.
    BUMPA_COMPONENT(Numbered<N>)
};
struct Squeezable {
    virtual ~Squeezable() = default;
    virtual int Squeeze() const = 0;
};
// Squeezable is not a Component, so finding a Sponge through it needs a cast across to its second
// base.
class Sponge : public Component, public Squeezable {
public:
    BUMPA_COMPONENT(Sponge)
    int Squeeze() const override { return 7; }
};
// Derives from Traced, so a lookup for Traced must find it although its own class is another one.
class Pillow : public Traced, public Squeezable {
public:
    BUMPA_COMPONENT(Pillow)
    int Squeeze() const override { return 9; }
};

class SceneTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        g_trace.clear();
    }
};

TEST_F(SceneTest, HelloWorldLifecycleOrder) {
    GameObject* o = GameObject::Create("hero");
    auto* t = o->AddComponent<Traced>();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"t.Awake", "t.OnEnable"}));
    g_trace.clear();
    runtime->Step(0.02f);  // exactly one fixed step
    EXPECT_EQ(g_trace, (std::vector<std::string>{"t.Start", "t.FixedUpdate", "t.Update", "t.LateUpdate"}));
    g_trace.clear();
    Destroy(o);
    EXPECT_TRUE(Ref<Traced>(t).IsAlive()) << "destruction waits for the end of the frame";
    Ref<Traced> handle(t);
    runtime->Step(0.01f);
    // The marked object still takes part in this frame's updates before it is torn down. At 0.01 s
    // the frame is too short for a fixed step of 0.02 s, so no FixedUpdate appears.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"t.Update", "t.LateUpdate", "t.OnDisable", "t.OnDestroy"}));
    EXPECT_FALSE(handle.IsAlive());
    EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(SceneTest, AHandleNeverResolvesToTheObjectThatReusedItsSlot) {
    GameObject* a = GameObject::Create("a");
    Ref<GameObject> ra(a);
    Destroy(a);
    // Without this frame the object would still exist and its slot could not be reused.
    Step();
    GameObject* b = GameObject::Create("b");  // likely takes a's slot
    EXPECT_FALSE(ra.IsAlive());
    EXPECT_TRUE(Ref<GameObject>(b).IsAlive());
}

TEST_F(SceneTest, ComponentLookupsAnswerAsDynamicCastDoesEveryTime) {
    GameObject* o = GameObject::Create("shelf");
    // Adds Numbered<0> to Numbered<23> in that order, one for each number in the sequence.
    [&]<int... N>(std::integer_sequence<int, N...>) {
        (o->AddComponent<Numbered<N>>(), ...);
    }
    (std::make_integer_sequence<int, 24>{});
    auto* pillow = o->AddComponent<Pillow>();
    auto* sponge = o->AddComponent<Sponge>();
    // The pointer argument only carries the type T and is never read. The expected answers come
    // from a dynamic_cast over the components in the order they were added.
    auto expectAsDynamicCast = [&]<class T>(T*) {
        std::vector<T*> all;
        for (auto& c : o->Components())
            if (auto* t = dynamic_cast<T*>(c.get())) all.push_back(t);
        EXPECT_EQ(o->GetComponents<T>(), all) << T::kTypeName;
        EXPECT_EQ(o->GetComponent<T>(), all.empty() ? nullptr : all.front()) << T::kTypeName;
    };
    for (int round = 0; round < 3; ++round) {  // the first asks, later ones are answered from memory
        SCOPED_TRACE(round);
        expectAsDynamicCast(static_cast<Numbered<17>*>(nullptr));
        expectAsDynamicCast(static_cast<Traced*>(nullptr));
        expectAsDynamicCast(static_cast<Pillow*>(nullptr));
        expectAsDynamicCast(static_cast<Sponge*>(nullptr));
        // The shelf has no Holder, so a lookup that finds nothing must also keep giving the same
        // answer.
        expectAsDynamicCast(static_cast<Holder*>(nullptr));
        EXPECT_EQ(o->GetComponent<Traced>(), pillow);
        std::vector<Squeezable*> squeezed = o->GetComponents<Squeezable>();
        ASSERT_EQ(squeezed.size(), 2u);
        // A Squeezable pointer differs from the component's own address, so the lookup must return
        // the adjusted pointer and not a reinterpreted one.
        EXPECT_EQ(squeezed[0], static_cast<Squeezable*>(pillow));
        EXPECT_EQ(squeezed[1], static_cast<Squeezable*>(sponge));
        EXPECT_EQ(squeezed[0]->Squeeze() + squeezed[1]->Squeeze(), 16);
        EXPECT_EQ(Scene::Current().FindFirstActive<Squeezable>(), static_cast<Squeezable*>(pillow));
    }
}

TEST_F(SceneTest, InactiveObjectsWakeOnActivationAndStopStepping) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", &parent->transform());
    parent->SetActive(false);
    // The child is active itself, but its parent is not, so Awake is held back until the parent is
    // switched on.
    auto* t = child->AddComponent<Traced>();
    EXPECT_TRUE(g_trace.empty()) << "no Awake on an inactive object";
    EXPECT_FALSE(t->IsActiveAndEnabled());
    Step();
    EXPECT_TRUE(g_trace.empty());
    parent->SetActive(true);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"t.Awake", "t.OnEnable"}));
    g_trace.clear();
    t->SetEnabled(false);
    t->SetEnabled(true);
    parent->SetActive(false);
    // Enabling and activating both lead to the same pair of hooks, and Awake is not repeated. No
    // frame ran since the activation, so Start is missing.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"t.OnDisable", "t.OnEnable", "t.OnDisable"}));
    EXPECT_EQ(scene().FindFirstActive<Traced>(), nullptr);
    parent->SetActive(true);
    EXPECT_EQ(scene().FindFirstActive<Traced>(), t);
}

TEST_F(SceneTest, DestroyRunsChildrenFirstAndDestroyingTwiceIsHarmless) {
    GameObject* parent = GameObject::Create("parent");
    parent->AddComponent<Traced>()->label = "p";
    GameObject* child = GameObject::Create("child", &parent->transform());
    child->AddComponent<Traced>()->label = "c";
    // The labels were set after Awake had already logged under the default one, so those entries
    // are dropped.
    g_trace.clear();
    Destroy(parent);
    Destroy(parent);
    Destroy(child);
    Step();
    // The same Step first runs the start and update hooks, so only the last four entries belong to
    // the teardown.
    std::vector<std::string> tail(g_trace.end() - 4, g_trace.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"c.OnDisable", "c.OnDestroy", "p.OnDisable", "p.OnDestroy"}));
    EXPECT_TRUE(scene().Roots().empty());
}

TEST_F(SceneTest, ParentingKeepsTheWorldPoseOrTheLocalOne) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    GameObject* child = GameObject::Create("child");
    child->transform().SetPosition({10, 0, 5});

    child->transform().SetParent(&parent->transform(), true);
    Vector3 p = child->transform().Position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.z, 5, 1e-4);
    Vector3 local = child->transform().LocalPosition();
    // The child lies 5 along world +z from the parent. Undoing the turn of 90 makes that -5 on
    // local x, and the parent's scale of 2 halves it to -2.5.
    EXPECT_NEAR(local.x, -2.5f, 1e-4) << "a turn of 90 about y carries +z to +x";
    // Keeping the world pose includes the scale: the local scale becomes 0.5, and 2 times 0.5 is
    // 1.
    EXPECT_NEAR(child->transform().LossyScale().x, 1.0f, 1e-5);

    child->transform().SetParent(nullptr, false);
    // With false the local values stay, so without a parent the local x of -2.5 becomes the world
    // x.
    EXPECT_NEAR(child->transform().Position().x, -2.5f, 1e-4);

    child->transform().SetParent(&parent->transform());
    // The child already hangs under the parent, so accepting this would make walks up the chain
    // endless.
    parent->transform().SetParent(&child->transform());  // a cycle: refused
    EXPECT_EQ(parent->transform().Parent(), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "its own ancestor"));
}

TEST_F(SceneTest, InstantiateCopiesTheHierarchyFieldsAndInnerReferences) {
    GameObject* other = GameObject::Create("other");
    GameObject* tmpl = GameObject::Create("tmpl");
    auto* holder = tmpl->AddComponent<Holder>();
    GameObject* part = GameObject::Create("part", &tmpl->transform());
    part->transform().SetLocalPosition({1, 2, 3});
    auto* inner = part->AddComponent<Traced>();
    inner->label = "inner";
    holder->count = 3;
    holder->weights = {0.5f, 1.5f};
    holder->inner = inner;
    holder->outside = other;
    // Clears what the template logged, so that only hooks of the copy are compared below.
    g_trace.clear();

    GameObject* copy = Instantiate(*tmpl);
    auto* ch = copy->GetComponent<Holder>();
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->count, 3);
    EXPECT_EQ(ch->weights, (std::vector<float>{0.5f, 1.5f}));
    ASSERT_TRUE(ch->inner);
    EXPECT_NE(ch->inner.Get(), inner) << "an inner reference points into the copy";
    EXPECT_EQ(&ch->inner->gameObject(), &copy->transform().Find("part")->gameObject());
    EXPECT_EQ(ch->outside.Get(), other) << "an outside reference is kept";
    EXPECT_EQ(copy->transform().Find("part")->LocalPosition(), Vector3(1, 2, 3));
    // The name inner shows that the label was copied before Awake ran; otherwise the entry would
    // read t.Awake.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"inner.Awake", "inner.OnEnable"}))
        << "copies wake after every field is set";
}

TEST_F(SceneTest, SceneLoadKeepsOnlySurvivingObjects) {
    int built = 0;
    scene().RegisterScene("Game", [&](Scene&) {
        ++built;
        GameObject::Create("level");
    });
    GameObject* keeper = GameObject::Create("keeper");
    keeper->DontDestroyOnLoad();
    GameObject::Create("temporary");
    // Loading happens within the call: the builder has run and the temporary object is gone
    // without a Step.
    EXPECT_TRUE(scene().LoadScene("Game"));
    EXPECT_EQ(built, 1);
    EXPECT_NE(scene().FindRoot("keeper"), nullptr);
    EXPECT_EQ(scene().FindRoot("temporary"), nullptr);
    EXPECT_NE(scene().FindRoot("level"), nullptr);
    EXPECT_FALSE(scene().LoadScene("Missing"));
    EXPECT_TRUE(log.Contains(LogType::Error, "Missing"));
}

TEST_F(SceneTest, FixedStepsFollowScaledTimeThroughTheAccumulator) {
    GameObject::Create("o")->AddComponent<Traced>();
    auto fixedCount = [] {
        int n = 0;
        for (auto& s : g_trace) n += s == "t.FixedUpdate" ? 1 : 0;
        return n;
    };
    g_trace.clear();
    Step(10, 0.01f);  // 0.1 s: five fixed steps of 0.02 s
    EXPECT_EQ(fixedCount(), 5);
    clock().SetTimeScale(0);
    g_trace.clear();
    Step(10, 0.01f);
    EXPECT_EQ(fixedCount(), 0);
    EXPECT_NEAR(clock().Time(), 0.1, 1e-6);
    // Real time and the frame count go on at a time scale of 0: twenty frames of 0.01 s give 0.2
    // s, while game time stays at 0.1 s.
    EXPECT_NEAR(clock().RealtimeSinceStartup(), 0.2, 1e-6);
    EXPECT_EQ(clock().FrameCount(), 20);
}

TEST_F(SceneTest, ASlowFrameRunsAtMostTheAllowedFixedStepsAndDropsTheRest) {
    GameObject::Create("o")->AddComponent<Traced>();
    auto fixedSteps = [&](float dt) {
        g_trace.clear();
        Step(1, dt);
        int n = 0;
        for (auto& s : g_trace) n += s == "t.FixedUpdate" ? 1 : 0;
        return n;
    };
    Step(1, 0.0f);
    // 1/3 s holds 16 whole steps of 0.02 s and two thirds of another. The limit lets five run, the
    // other whole steps are dropped and the two thirds are kept.
    EXPECT_EQ(fixedSteps(1.0f / 3.0f), 5);  // 0.1 s of steps, not 16
    // Only the part of a step left over carries into the next frame (1/3 s - 5 steps, modulo a step).
    EXPECT_EQ(fixedSteps(0.02f), 1);
    // The kept 0.0133 s plus 0.02 s is 0.0333 s: one step runs and two thirds of a step are left
    // again.
    EXPECT_NEAR(clock().FixedStepFraction(), 2.0f / 3.0f, 1e-3f);
    clock().SetMaximumAllowedTimestep(0.2f);
    // The raised limit of 0.2 s allows ten steps of 0.02 s, still fewer than the 16 that are due.
    EXPECT_EQ(fixedSteps(1.0f / 3.0f), 10);
    EXPECT_NEAR(clock().Time(), 2.0 / 3.0 + 0.02, 1e-5);  // game time itself is never dropped
}

class App : public Component {
public:
    BUMPA_COMPONENT(App)
    std::vector<std::string> seen;
    void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
    void OnApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
    void OnApplicationQuit() override { seen.push_back("quit"); }
};

// The hooks and the event are called directly from these calls, so no Step is needed. A second
// quit notice must reach neither the component nor the event.
TEST_F(SceneTest, PauseFocusAndQuitReachActiveComponentsAndEvents) {
    auto* app = GameObject::Create("app")->AddComponent<App>();
    int quits = 0;
    runtime->ApplicationQuit.Add([&] { ++quits; });
    runtime->SetPaused(true);
    runtime->SetPaused(false);
    runtime->SetFocused(false);
    runtime->NotifyQuit();
    runtime->NotifyQuit();
    EXPECT_EQ(app->seen, (std::vector<std::string>{"pause", "resume", "blur", "quit"}));
    EXPECT_EQ(quits, 1);
}

}  // namespace
