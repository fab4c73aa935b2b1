/*
 * Checks the object pool from its creation to its destruction, by way of the manager's static
 * calls and the component forms around them. Each original has its own pool: Spawn hands out an
 * idle copy or makes a new one, and Recycle puts it back under a container that is inactive. The
 * counts split a pool's objects into idle and handed out, and the original itself is in neither.
 * Destruction takes effect only after a frame, so tests Step before they look for its results.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/game_object.h"
#include "plugins/pool/object_pool_extensions.h"
#include "support/runtime_fixture.h"

using namespace Plugins::OrvObjectPool;
using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using Pool = OrvObjectPoolManager;

namespace {

// Carries a number that is set on the original, so that a test can see a spawned object is a copy
// of it.
class Marker : public engine::Component {
public:
    BUMPA_COMPONENT(Marker)
    int value = 0;
    void Configure(engine::Archive& a) override { a.Field("value", value); }
};

class PoolTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        original = GameObject::Create("Puff");
        original->AddComponent<Marker>()->value = 7;
        parent = GameObject::Create("Parent");
    }
    GameObject* original = nullptr;
    GameObject* parent = nullptr;
};

TEST_F(PoolTest, SpawnMakesThePoolAndRecycledObjectsComeBackPlacedAnew) {
    // No CreatePool came before: the pool is made on demand, with nothing idle in it, so the
    // object is a new copy.
    GameObject* a = Pool::Spawn(original, &parent->transform(), Vector3{1, 2, 3});
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, original);
    EXPECT_EQ(Pool::CountPooled(original), 0);
    EXPECT_EQ(Pool::CountSpawned(original), 1);
    EXPECT_TRUE(Pool::IsSpawned(a));
    EXPECT_EQ(a->transform().Parent(), &parent->transform());
    EXPECT_EQ(a->GetComponent<Marker>()->value, 7);

    Pool::Recycle(a);
    EXPECT_FALSE(Pool::IsSpawned(a));
    EXPECT_EQ(Pool::CountPooled(original), 1);
    EXPECT_EQ(Pool::CountSpawned(original), 0);
    EXPECT_FALSE(a->ActiveInHierarchy()) << "an idle object hangs under the inactive container";
    EXPECT_TRUE(a->ActiveSelf()) << "the pool never switches the object itself off";

    // The object comes back without the parent and position of its first use; with no parent given
    // it stands at the root of the scene.
    GameObject* b = Pool::Spawn(original, Vector3{4, 0, -2});
    EXPECT_EQ(b, a);
    EXPECT_EQ(b->transform().Parent(), nullptr);
    EXPECT_TRUE(b->ActiveInHierarchy());
    EXPECT_NEAR(b->transform().Position().x, 4, 1e-5);
    EXPECT_NEAR(b->transform().Position().z, -2, 1e-5);
}

TEST_F(PoolTest, NeverHandsOutAnObjectThatIsStillOut) {
    Pool::CreatePool(original, 2);
    EXPECT_EQ(Pool::CountPooled(original), 2);
    std::vector<GameObject*> out;
    // Two come from the idle ones made above and two are new, since the pool has no upper limit
    // here.
    for (int i = 0; i < 4; ++i) out.push_back(Pool::Spawn(original));
    // std::unique finds only equal neighbours, so the pointers have to be sorted first.
    std::sort(out.begin(), out.end());
    EXPECT_EQ(std::unique(out.begin(), out.end()), out.end()) << "four different objects";
    EXPECT_EQ(Pool::CountSpawned(original), 4);

    Pool::Recycle(out[2]);
    EXPECT_EQ(Pool::Spawn(original), out[2]) << "the idle one is reused before a new one is made";
    EXPECT_EQ(Pool::CountPooled(original), 0);
}

TEST_F(PoolTest, CreatePoolForAnExistingPoolAddsNothing) {
    Pool::CreatePool(original, 1);
    Pool::CreatePool(original, 5);
    EXPECT_EQ(Pool::CountPooled(original), 1);
    // A null original is ignored, and the total stays at the 1 from above.
    Pool::CreatePool(nullptr, 3);
    EXPECT_EQ(Pool::CountAllPooled(), 1);
}

TEST_F(PoolTest, RecyclingAnObjectThePoolNeverHandedOutDestroysIt) {
    // Held through a Ref, because a raw pointer could not be asked whether its object is still
    // alive.
    Ref<GameObject> stranger = GameObject::Create("Stranger");
    Pool::Recycle(stranger.Get());
    Step();
    EXPECT_FALSE(stranger.IsAlive());
    EXPECT_EQ(Pool::CountAllPooled(), 0);
}

TEST_F(PoolTest, IdleObjectsDestroyedElsewhereAreSkipped) {
    Pool::CreatePool(original, 2);
    GameObject* container = nullptr;
    for (auto& root : scene().Roots())
        if (root->Name() == "PooledObjects") container = root.get();
    ASSERT_NE(container, nullptr);
    Pool::ObjectList idle;
    Pool::GetPooled(original, idle);
    ASSERT_EQ(idle.size(), 2u);
    // Only idle[0] is destroyed. The pool still has it on its list, and the next Spawn has to pass
    // over it and return idle[1].
    Ref<GameObject> first = idle[0];
    engine::Destroy(first.Get());
    Step();
    GameObject* spawned = Pool::Spawn(original);
    EXPECT_EQ(spawned, idle[1]);
    EXPECT_EQ(Pool::Spawn(original)->GetComponent<Marker>()->value, 7) << "a new one when none is left";
}

TEST_F(PoolTest, ListsRecycleAllAndDestroyAll) {
    GameObject* other = GameObject::Create("Other");
    GameObject* a = Pool::Spawn(original);
    GameObject* b = Pool::Spawn(original);
    GameObject* c = Pool::Spawn(other);

    // The list starts with one foreign entry: appending the two spawned objects gives 3, while
    // replacing drops it and leaves 2.
    Pool::ObjectList list{c};
    Pool::GetSpawned(original, list, true);
    EXPECT_EQ(list.size(), 3u) << "appended";
    Pool::GetSpawned(original, list, false);
    EXPECT_EQ(list.size(), 2u) << "replaced";
    EXPECT_EQ(ObjectPoolExtensions::GetSpawned(original->GetComponent<Marker>()).size(), 2u);

    Pool::RecycleAll(original);
    EXPECT_EQ(Pool::CountPooled(original), 2);
    EXPECT_TRUE(Pool::IsSpawned(c));
    Pool::RecycleAll();
    EXPECT_FALSE(Pool::IsSpawned(c));

    // Leaves one object handed out and one idle, so that DestroyAll has to deal with both sorts.
    Pool::Spawn(original);
    Ref<GameObject> ra = a, rb = b;
    Pool::DestroyAll(original);
    Step();
    EXPECT_EQ(Pool::CountPooled(original), 0);
    EXPECT_EQ(Pool::CountSpawned(original), 0);
    EXPECT_FALSE(ra.IsAlive());
    EXPECT_FALSE(rb.IsAlive());
    EXPECT_NE(Pool::Spawn(original), nullptr) << "the pool stays and fills again";
}

TEST_F(PoolTest, ComponentFormsWorkOnTheComponentsObject) {
    Marker* m = original->GetComponent<Marker>();
    ObjectPoolExtensions::CreatePool(m, 1);
    Marker* spawned = ObjectPoolExtensions::Spawn(m, Vector3{0, 1, 0});
    ASSERT_NE(spawned, nullptr);
    EXPECT_NE(spawned, m);
    EXPECT_EQ(ObjectPoolExtensions::CountSpawned(m), 1);
    ObjectPoolExtensions::Recycle(spawned);
    EXPECT_EQ(ObjectPoolExtensions::CountPooled(m), 1);

    // The manager's own component forms of the counts and lists.
    Marker* a = Pool::Spawn(m);
    Marker* b = Pool::Spawn(m);
    EXPECT_EQ(Pool::CountSpawned(m), 2);
    EXPECT_EQ(Pool::CountPooled(m), 0);
    // Takes its list by value, sorts that copy and returns it, so that lists can be compared
    // whatever order the pool gives them in.
    auto sorted = [](std::vector<Marker*> v) { return std::sort(v.begin(), v.end()), v; };
    std::vector<Marker*> list{m};
    EXPECT_EQ(sorted(Pool::GetSpawned(m, list, true)), sorted({m, a, b})) << "appended";
    EXPECT_EQ(sorted(Pool::GetSpawned(m, list)), sorted({a, b})) << "replaced";
    Pool::Recycle(a);
    EXPECT_EQ(Pool::GetPooled(m, list), (std::vector<Marker*>{a}));
    EXPECT_EQ(ObjectPoolExtensions::GetSpawned(m, list), (std::vector<Marker*>{b}));
    // The type has to be written out, since it cannot be deduced from nullptr.
    EXPECT_EQ(Pool::CountPooled<Marker>(nullptr), 0);
}

TEST_F(PoolTest, DelayedRecycleWaitsRealTimeAndIsRefusedTwice) {
    GameObject* a = Pool::Spawn(original);
    int completed = 0;
    clock().SetTimeScale(0);  // real time, whatever the game's time scale
    ObjectPoolExtensions::Recycle(a, 1.5f, [&] { ++completed; });
    // Adds 10 rather than 1, so the final count would show if this refused request had run as
    // well.
    ObjectPoolExtensions::Recycle(a, 0.1f, [&] { completed += 10; });
    EXPECT_EQ(Pool::Instance()->CoroutineKeys.size(), 2u);
    // Goes well past the 0.1 s of the refused request but stops short of the 1.5 s of the first;
    // the next 0.2 s pass that too.
    StepSeconds(1.4);
    EXPECT_TRUE(Pool::IsSpawned(a)) << "the second request was refused: its key is taken";
    StepSeconds(0.2);
    EXPECT_FALSE(Pool::IsSpawned(a));
    EXPECT_EQ(completed, 1);
}

TEST_F(PoolTest, StartupPoolsAreMadeOnceOnCreation) {
    GameObject* host = GameObject::Create("Managers");
    {
        // The batch holds back the component's awakening until the scope closes. StartupPools has
        // to be filled by then, because the pools are made from it at that moment.
        engine::Scene::AwakeBatch batch(scene());
        auto* m = host->AddComponent<Pool>();
        m->StartupPools.push_back({3, original});
    }
    EXPECT_EQ(Pool::Instance(), host->GetComponent<Pool>());
    EXPECT_EQ(Pool::CountPooled(original), 3);
    // Asking again must not add another three.
    Pool::CreateStartupPools();
    EXPECT_EQ(Pool::CountPooled(original), 3);
    EXPECT_TRUE(host->SurvivesSceneLoad());
}

}  // namespace
