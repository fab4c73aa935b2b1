/*
 * Runs the spawn controller, collectable items and jumpable balls through whole rounds of play. A
 * test gives a level to Begin, which fills its points from the listed kinds; items then leave by
 * being collected, taken or burst, which frees their point and lowers the count that respawning
 * goes by. Raising LevelBehaviour::Completed ends a round, and tests with several cases do so
 * before they begin the next on the same controller. Time moves only as tests step it, so the
 * respawn and squash timings can be checked closely.
 */
#include <gtest/gtest.h>

#include "character_fixture.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "game/characters/character_controller.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/game_components.h"
#include "game/level_objects/collectables.h"
#include "game/level_objects/plates_ball_behaviour.h"
#include "game/level_objects/spawn_controller.h"
#include "game/level_objects/spawn_point_behaviour.h"
#include "support/runtime_fixture.h"

using namespace Game::Scripts::LevelObjects;
using engine::GameObject;
using Game::Scripts::Behaviours::BumpaLevelBehaviour;
using Game::Scripts::Behaviours::LevelBehaviour;
using Game::Scripts::Characters::CharacterController;
using Game::Scripts::Characters::CharState;

namespace {

/// An item kind that records what the spawn controller tells it.
class ProbeItem final : public BaseInteractableBehaviour {
public:
    BUMPA_COMPONENT(ProbeItem)
    std::vector<BaseInteractableBehaviour*> told;
    // The order of the calls is kept because the placement test compares complete sequences, in
    // which an object may also hear of itself.
    void OnInteractableSpawned(BaseInteractableBehaviour* placed) override { told.push_back(placed); }
    // Takes the item through the inherited DestroyItem, so that a test can free a point without
    // needing a character.
    void Take() { DestroyItem(); }
};

// Opens SetState to the tests, which can then put a character into a state such as Eliminated
// without playing out what leads to it.
class TestCharacter final : public CharacterController {
public:
    BUMPA_COMPONENT(TestCharacter)
    void ForceState(CharState state) { SetState(state); }
};

/// Something that lands on a ball: only its level and transform matter to the ball.
class TestJumper final : public engine::Component, public Game::Scripts::Characters::IJumpTarget {
public:
    BUMPA_COMPONENT(TestJumper)
    int level = 0;
    IJumpTarget* ConnectedTarget() const override { return nullptr; }
    // The interface asks for a transform and the component already has one; this override joins
    // the two, so moving the component moves the jump target.
    engine::Transform& transform() const override { return Component::transform(); }
    engine::Transform* JumpDestination() const override { return nullptr; }
    int Level() const override { return level; }
    bool CanBeJumpedOn() const override { return false; }
    bool IsBuffer() const override { return false; }
    void OnJumpStart() override {}
    void OnJumpComplete(IJumpTarget*, Action) override {}
};

class LevelObjectsTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Game::Scripts::RegisterGameComponents();
        engine::ComponentRegistry::Register<ProbeItem>();
        engine::ComponentRegistry::Register<TestJumper>();
        engine::ComponentRegistry::Register<character_testing::StandInBody>();
        templates = GameObject::Create("Templates");
        // Has to come before the first template is added, so that no template is ever active
        // itself and behaves like a placed item.
        templates->SetActive(false);
        spawner = GameObject::Create("Managers")->AddComponent<SpawnController>();
        ASSERT_EQ(SpawnController::Instance(), spawner);
    }

    // Returns the component and not its object, because a kind refers to its template by the item
    // component.
    template <class T>
    T* Template(const std::string& name) {
        return GameObject::Create(name, &templates->transform())->AddComponent<T>();
    }

    /// A level with points at x = 0, 10, 20, ... (the given connectable flags) and the given kinds.
    BumpaLevelBehaviour* MakeLevel(std::vector<bool> connectable, std::vector<PoolingObjectsCounts> kinds) {
        // The item parent and the points all hang under this root, which lets the chain test
        // remove a whole level by destroying one object.
        GameObject* root = GameObject::Create("Level");
        auto* level = root->AddComponent<BumpaLevelBehaviour>();
        level->ItemsParent = GameObject::Create("Items", &root->transform());
        GameObject* pointsObject = GameObject::Create("Points", &root->transform());
        points = pointsObject->AddComponent<SpawnPointBehaviour>();
        for (size_t i = 0; i < connectable.size(); ++i) {
            GameObject* p = GameObject::Create("P" + std::to_string(i), &pointsObject->transform());
            p->transform().SetPosition({10.0f * float(i), 0.5f, 1});
            points->InteractableSpawnPoints.push_back({&p->transform(), connectable[i]});
        }
        points->PoolingObjects = std::move(kinds);
        return level;
    }
    // The count is how many objects are wanted, not how many fit: asking for five with two
    // suitable points is valid and leaves three unplaced.
    static PoolingObjectsCounts Kind(BaseInteractableBehaviour* item, int count, bool connectable = false) {
        PoolingObjectsCounts k;
        k.InteractableBehaviour = item;
        k.Count = count;
        k.IsConnectable = connectable;
        return k;
    }
    // Counts filled points, which can be fewer than CountedObjects reports, since that also
    // includes objects that found no point.
    int Placed() const {
        int n = 0;
        for (auto& p : spawner->InteractablesSpawnPoints()) n += p.HasItem;
        return n;
    }
    // Gives null for an item of another kind, which the tests use to check what stands at a point.
    // The index must be below the number of points.
    template <class T>
    T* PlacedAt(size_t point) const {
        return dynamic_cast<T*>(spawner->InteractablesSpawnPoints()[point].BaseInteractableBehaviour.Get());
    }
    TestCharacter* Character(int level, bool running) {
        GameObject* o = GameObject::Create("Character");
        auto* body =
            GameObject::Create("Body", &o->transform())->AddComponent<character_testing::StandInBody>();
        auto* c = o->AddComponent<TestCharacter>();
        c->Initialize();
        for (int i = 0; i < level; ++i) body->Upgrade();
        if (running) c->Move();
        return c;
    }

    GameObject* templates = nullptr;
    SpawnController* spawner = nullptr;
    SpawnPointBehaviour* points = nullptr;
};

// Levels stay between 0 and 4: a hamburger at level 4 and broccoli at level 0 change nothing, yet
// both are still eaten. The two cases that do not run show that a mere touch neither changes the
// level nor removes the item.
TEST_F(LevelObjectsTest, ARunningCharacterGrowsOrShrinksAndFoodVanishesWhileWallsStay) {
    struct Case {
        const char* kind;
        int level;
        bool running;
        int levelAfter;
        bool vanishes;
    } cases[] = {
        {"HamburgerBehaviour", 1, true, 2, true}, {"HamburgerBehaviour", 4, true, 4, true},
        {"PizzaBehaviour", 0, true, 1, true},     {"BroccoliBehaviour", 2, true, 1, true},
        {"BroccoliBehaviour", 0, true, 0, true},  {"CarrotBehaviour", 3, true, 2, true},
        {"WallBehaviour", 2, true, 1, false},     {"HamburgerBehaviour", 1, false, 1, false},
        {"WallBehaviour", 2, false, 2, false},
    };
    // Made once and shared by all cases, so later cases also cover a controller that has already
    // placed and taken back objects of the same kind.
    BaseCollectableBehaviour* originals[] = {
        Template<HamburgerBehaviour>("Hamburger"), Template<PizzaBehaviour>("Pizza"),
        Template<BroccoliBehaviour>("Broccoli"),   Template<CarrotBehaviour>("Carrot"),
        Template<WallBehaviour>("Wall"),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " level " + std::to_string(c.level) +
                     (c.running ? " running" : " waiting"));
        BaseCollectableBehaviour* original = nullptr;
        // The type name picks the template here and is also the key for CountedObjects below, so
        // the strings in the table must match it exactly.
        for (auto* o : originals)
            if (std::string(o->TypeName()) == c.kind) original = o;
        spawner->Begin(MakeLevel({false}, {Kind(original, 1)}));
        auto* item = PlacedAt<BaseCollectableBehaviour>(0);
        ASSERT_NE(item, nullptr);
        // Reserved in advance, so that the check below can tell a reservation cleared by
        // collecting from one that was never made.
        item->Reserve();
        int destroyed = 0, collected = 0;
        // Pooled objects come back for the next case: the handlers go with this one.
        engine::ScopedConnection onDestroyed(
            item->Destroyed, item->Destroyed.Add([&](BaseInteractableBehaviour*) { ++destroyed; }));
        engine::ScopedConnection onCollected(
            item->Collected, item->Collected.Add([&](BaseCollectableBehaviour*) { ++collected; }));

        TestCharacter* character = Character(c.level, c.running);
        EXPECT_EQ(item->CollectBy(character->gameObject()), c.running);
        EXPECT_EQ(character->Level(), c.levelAfter);
        EXPECT_EQ(collected, c.running ? 1 : 0);
        EXPECT_EQ(item->Reserved(), !c.running) << "collecting clears the reservation";
        EXPECT_EQ(destroyed, c.vanishes ? 1 : 0) << "Destroyed only for objects that vanish";
        EXPECT_EQ(Placed(), c.vanishes ? 0 : 1);
        EXPECT_EQ(spawner->CountedObjects(c.kind), c.vanishes ? 0 : 1);
        // The counts above change at once, but the list of objects is read a frame later, when the
        // removal has gone through.
        Step();
        EXPECT_EQ(spawner->GetInteractables(true).size(), c.vanishes ? 0u : 1u);
        // Ends this round so that the next case begins on a controller that is no longer busy with
        // this level.
        LevelBehaviour::Completed.Raise(true);
    }
}

TEST_F(LevelObjectsTest, AWallActsAtEveryNewTouchAndOnlyCharactersCollect) {
    spawner->Begin(MakeLevel({false}, {Kind(Template<WallBehaviour>("Wall"), 1)}));
    auto* wall = PlacedAt<WallBehaviour>(0);
    TestCharacter* character = Character(3, true);
    // Each call stands for a new touch: the level goes from 3 to 2 and then to 1, and the wall
    // keeps its place.
    EXPECT_TRUE(wall->CollectBy(character->gameObject()));
    EXPECT_TRUE(wall->CollectBy(character->gameObject()));
    EXPECT_EQ(character->Level(), 1);
    EXPECT_EQ(PlacedAt<WallBehaviour>(0), wall);

    GameObject* rock = GameObject::Create("Rock");
    EXPECT_FALSE(wall->CollectBy(*rock));
    // None of these states is running, so the wall refuses them all and the level is still 1 at
    // the end.
    for (CharState s : {CharState::Jumping, CharState::Eliminated, CharState::SearchingTarget}) {
        character->ForceState(s);
        EXPECT_FALSE(wall->CollectBy(character->gameObject()));
    }
    EXPECT_EQ(character->Level(), 1);
}

TEST_F(LevelObjectsTest, MissingPointsAreCountedAndRespawnWaitsUntilOneIsTakenBack) {
    PoolingObjectsCounts kind = Kind(Template<ProbeItem>("Probe"), 3);
    kind.Respawnable = true;
    kind.RespawnLimit = 1;
    // Three probes are wanted, but only points 0 and 2 take objects that are not connectable, so
    // one is left without a place.
    spawner->Begin(MakeLevel({false, true, false}, {kind}));
    EXPECT_TRUE(spawner->ObjectsCreated());
    EXPECT_EQ(Placed(), 2) << "one of the three points takes only connectable objects";
    EXPECT_EQ(spawner->CountedObjects("ProbeItem"), 3);
    // Several attempts fall into these three seconds. The unplaced probe still counts, so the
    // total is already 3 of 3 and nothing is due.
    StepSeconds(3);
    EXPECT_EQ(Placed(), 2);

    // Now the total falls to 2, below the 3 wanted, which lets the next attempt place a probe at
    // the freed point.
    PlacedAt<ProbeItem>(0)->Take();
    EXPECT_EQ(spawner->CountedObjects("ProbeItem"), 2);
    EXPECT_EQ(Placed(), 1);
    // Slightly longer than the interval of one second, so an attempt falls within it wherever the
    // timer stood when the probe was taken.
    StepSeconds(1.1);
    EXPECT_EQ(Placed(), 2) << "the freed point is filled again at the next attempt";
    EXPECT_EQ(spawner->CountedObjects("ProbeItem"), 3);
}

TEST_F(LevelObjectsTest, RespawnAttemptsComeAtGrowingIntervalsOnGameTime) {
    PoolingObjectsCounts kind = Kind(Template<ProbeItem>("Probe"), 1);
    kind.Respawnable = true;
    kind.RespawnLimit = 5;
    kind.Excess = true;
    // Added to the interval after each attempt: 5, 7, 9, 11, which puts the attempts at 5, 12, 21
    // and 32 seconds.
    kind.ExcessTime = 2;
    spawner->Begin(MakeLevel({false}, {kind}));
    // The controller changes the entry held by the level, not the local copy, so the growing limit
    // has to be read through this reference. It stays valid only while the list is not resized.
    PoolingObjectsCounts& live = points->PoolingObjects[0];
    // Attempts at about 5, 5 + 7 and 12 + 9 seconds, whether or not an object was placed.
    struct Mark {
        double at;
        float limit;
    } marks[] = {{4.9, 5}, {5.1, 7}, {11.9, 7}, {12.1, 9}, {20.9, 9}, {21.1, 11}};
    double now = 0;
    for (const Mark& m : marks) {
        // The marks are times since the start while StepSeconds takes a duration, hence the
        // difference: the second mark steps just 0.2 seconds, across the attempt at 5.
        StepSeconds(m.at - now);
        now = m.at;
        EXPECT_FLOAT_EQ(live.RespawnLimit, m.limit) << "at " << m.at << " s";
    }
    // At half the time scale the next 11 s of game time take 22 s.
    clock().SetTimeScale(0.5f);
    // The clock stands at 21.1, so 21.6 seconds at half speed reach 31.9, just short of the
    // attempt at 32; the further 0.4 seconds reach 32.1 and cross it.
    StepSeconds(21.6);
    EXPECT_FLOAT_EQ(live.RespawnLimit, 11);
    StepSeconds(0.4);
    EXPECT_FLOAT_EQ(live.RespawnLimit, 13);
}

TEST_F(LevelObjectsTest, PlacementFollowsTheConnectableFlagsAndTellsEveryPlacedObject) {
    ProbeItem* balls = Template<ProbeItem>("Ball");
    HamburgerBehaviour* food = Template<HamburgerBehaviour>("Food");
    // Five balls compete for the two connectable points, 0 and 2. They do not spill over to the
    // others, and the single hamburger takes the first ordinary point.
    spawner->Begin(MakeLevel({true, false, true, false, false}, {Kind(balls, 5, true), Kind(food, 1)}));
    auto& pts = spawner->InteractablesSpawnPoints();
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_TRUE(PlacedAt<ProbeItem>(0) && PlacedAt<ProbeItem>(2));
    EXPECT_TRUE(PlacedAt<HamburgerBehaviour>(1));
    EXPECT_FALSE(pts[3].HasItem || pts[4].HasItem);
    // The point itself is at a height of 0.5, so the object stands 0.23 above it, while x and z
    // are taken over unchanged.
    engine::Vector3 at = PlacedAt<ProbeItem>(2)->transform().Position();
    EXPECT_FLOAT_EQ(at.x, 20);
    EXPECT_FLOAT_EQ(at.y, 0.73f);
    EXPECT_FLOAT_EQ(at.z, 1);

    // The first ball heard of itself, the second ball and the hamburger; the second of itself and the
    // hamburger.
    ProbeItem* first = PlacedAt<ProbeItem>(0);
    ProbeItem* second = PlacedAt<ProbeItem>(2);
    // The balls' kind is listed first, so both stand before the food is placed. Each new object is
    // announced to the probes already there and to itself, which is why the second ball never
    // hears of the first.
    EXPECT_EQ(first->told,
              (std::vector<BaseInteractableBehaviour*>{first, second, PlacedAt<HamburgerBehaviour>(1)}));
    EXPECT_EQ(second->told,
              (std::vector<BaseInteractableBehaviour*>{second, PlacedAt<HamburgerBehaviour>(1)}));
}

TEST_F(LevelObjectsTest, QueriesLeaveOutReservedObjectsUnlessAskedAndFilterByKind) {
    // Kinds fill the points in the order listed: hamburgers at 0 and 1, broccoli at 2, the wall at
    // 3. The expectations below depend on this.
    spawner->Begin(MakeLevel({false, false, false, false}, {Kind(Template<HamburgerBehaviour>("H"), 2),
                                                            Kind(Template<BroccoliBehaviour>("B"), 1),
                                                            Kind(Template<WallBehaviour>("W"), 1)}));
    PlacedAt<HamburgerBehaviour>(1)->Reserve();
    // The argument says whether reserved objects are included: with it all four are returned,
    // without it the hamburger at point 1 drops out.
    EXPECT_EQ(spawner->GetInteractables(true).size(), 4u);
    EXPECT_EQ(spawner->GetInteractables(false).size(), 3u);
    EXPECT_EQ(spawner->GetFastFoods(false),
              (std::vector<FastFoodBehaviour*>{PlacedAt<HamburgerBehaviour>(0)}));
    EXPECT_EQ(spawner->GetFastFoods(true).size(), 2u);
    EXPECT_EQ(spawner->GetVegetables(false),
              (std::vector<VegetableBehaviour*>{PlacedAt<BroccoliBehaviour>(2)}));
    // No ball kind was given to this level, so the list is empty even with reserved objects
    // included.
    EXPECT_TRUE(spawner->GetSquishables(true).empty());
}

TEST_F(LevelObjectsTest, AfterTheLevelCompletesObjectsStayAndNothingRespawns) {
    PoolingObjectsCounts kind = Kind(Template<ProbeItem>("Probe"), 2);
    kind.Respawnable = true;
    kind.RespawnLimit = 0.5f;
    spawner->Begin(MakeLevel({false, false}, {kind}));
    ProbeItem* item = PlacedAt<ProbeItem>(0);
    int destroyed = 0;
    item->Destroyed.Add([&](BaseInteractableBehaviour*) { ++destroyed; });

    LevelBehaviour::Completed.Raise(false);
    EXPECT_FALSE(spawner->ObjectsCreated());
    // The level is over, so the item announces its end as usual, but the controller no longer
    // takes it back and it stays active at its point.
    item->Take();
    EXPECT_EQ(destroyed, 1) << "Destroyed is raised even when the object is not taken back";
    Step();
    EXPECT_EQ(PlacedAt<ProbeItem>(0), item);
    EXPECT_TRUE(item->gameObject().ActiveInHierarchy());
    // The respawn timer has not moved either, although the kind may respawn and a frame has
    // passed.
    EXPECT_FLOAT_EQ(points->PoolingObjects[0].RespawnTime, 0);

    // An object at no point is not taken either.
    spawner->Begin(MakeLevel({false}, {Kind(Template<ProbeItem>("Other"), 0)}));
    engine::Ref<ProbeItem> stray = engine::Instantiate(*Template<ProbeItem>("Stray"));
    stray->Take();
    // Gives a destruction that might be pending a frame to happen before the object is looked at.
    Step();
    EXPECT_NE(stray.Get(), nullptr);
}

TEST_F(LevelObjectsTest, AuthoringCountsTheSharesAndScattersConnectablePointsFirst) {
    // Called without points or kinds, just to obtain a point component inside a level; both are
    // filled in by hand below.
    MakeLevel({}, {});
    nlohmann::json fields = {{"_platformRadius", 6.0}, {"_interactableCount", 10}};
    engine::Archive a(fields, nullptr, "test");
    points->Configure(a);
    PoolingObjectsCounts balls = Kind(Template<ProbeItem>("Ball"), 0, true);
    balls.Percent = 35;
    balls.Respawnable = true;
    PoolingObjectsCounts food = Kind(Template<HamburgerBehaviour>("Food"), 7);
    food.Percent = 65;
    // Food is listed ahead of the balls on purpose for the check below: connectable points come
    // first whatever the order of the kinds.
    points->PoolingObjects = {food, balls};
    // Turns shares into counts before the points are made: the balls go from 0 to 3, since 35% of
    // 10 is 3.5, and with the 7 for food that makes the ten points expected.
    points->Initialize();
    EXPECT_EQ(points->PoolingObjects[0].Count, 7) << "kinds that do not respawn keep their count";
    EXPECT_EQ(points->PoolingObjects[1].Count, 3) << "35% of 10, truncated";

    ASSERT_TRUE(points->CreateSpawnPoints());
    ASSERT_EQ(points->InteractableSpawnPoints.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        const SpawnPointTypeModel& p = points->InteractableSpawnPoints[i];
        EXPECT_EQ(p.IsConnectable, i < 3);
        EXPECT_EQ(p.PointTransform->Name(), i < 3 ? "ConnectableSpawn" : "ItemSpawn");
        engine::Vector3 at = p.PointTransform->Position();
        EXPECT_FLOAT_EQ(at.y, 0.5f);
        // Compares squares, 36 being the platform radius of 6 squared, with a little room for
        // rounding at the very edge.
        EXPECT_LE(at.x * at.x + at.z * at.z, 36.0f + 1e-3f);
    }
    // With food alone there is no kind to use connectable points, which is reported as an error
    // and a false result.
    points->PoolingObjects = {food};
    EXPECT_FALSE(points->CreateSpawnPoints());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "no connectable item kind"));
}

TEST_F(LevelObjectsTest, ABallBurstsUnderAJumperOfItsLevelAndSurvivesALighterOne) {
    auto* ball = engine::Resources::Load<PlatesBallBehaviour>("Items/PlatesBall");
    ASSERT_NE(ball, nullptr) << log.Dump();
    // The ball's level is 2, so these are an equal, a heavier and a lighter jumper; the first two
    // burst it.
    for (int jumperLevel : {2, 3, 1}) {
        SCOPED_TRACE(jumperLevel);
        spawner->Begin(MakeLevel({true}, {Kind(ball, 1, true)}));
        auto* placed = PlacedAt<PlatesBallBehaviour>(0);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->Level(), 2);
        EXPECT_TRUE(placed->CanBeJumpedOn());
        int destroyed = 0;
        engine::ScopedConnection onDestroyed(
            placed->Destroyed, placed->Destroyed.Add([&](BaseInteractableBehaviour*) { ++destroyed; }));

        auto* jumper = GameObject::Create("Jumper")->AddComponent<TestJumper>();
        jumper->level = jumperLevel;
        // Starting the jump reserves the ball, so no one else can pick it as a target while this
        // jumper is in the air.
        placed->OnJumpStart();
        EXPECT_FALSE(placed->CanBeJumpedOn()) << "reserved while the jump is under way";
        int continued = 0;
        engine::Transform* seat = placed->gameObject().transform().Find("SittingPoint");
        // Saved before landing, because the squash moves the seat and the ball must bring it back
        // to exactly this place.
        engine::Vector3 rest = seat->LocalPosition();
        placed->OnJumpComplete(jumper, [&] { ++continued; });
        EXPECT_EQ(jumper->transform().Parent(), seat) << "the jumper is seated on the ball";

        // At this moment the ball is at its flattest; the next 0.12 seconds cover the way back up,
        // and only then is the continuation called.
        StepSeconds(0.15);
        EXPECT_NEAR(placed->SquishValue(), 1.0f, 0.05f);
        EXPECT_NEAR(seat->LocalPosition().y, -0.365f, 0.02f) << "fully squashed, the seat sinks";
        EXPECT_EQ(continued, 0);
        StepSeconds(0.12);
        EXPECT_EQ(continued, 1) << "the jumper goes on once the ball has sprung back";
        EXPECT_NEAR(seat->LocalPosition().y, rest.y, 1e-4f);
        // The jumper hangs under the ball's seat, so it is taken off before the ball may go.
        jumper->transform().SetParent(nullptr, true);

        bool bursts = jumperLevel >= 2;
        // A bursting ball keeps its reservation until it is gone, so nobody can jump on it in the
        // meantime.
        EXPECT_EQ(placed->Reserved(), bursts) << "a surviving ball is free again";
        clock().SetTimeScale(0);  // the burst waits on real time
        StepSeconds(0.25);
        // The next round measures the squash with the clock running, so the normal speed has to be
        // restored.
        clock().SetTimeScale(1);
        EXPECT_EQ(destroyed, bursts ? 1 : 0);
        EXPECT_EQ(Placed(), bursts ? 0 : 1);
        LevelBehaviour::Completed.Raise(true);
    }
}

TEST_F(LevelObjectsTest, BallsLinkToTheNearestOtherBallCloserThanSixUnits) {
    auto* ball = engine::Resources::Load<PlatesBallBehaviour>("Items/PlatesBall");
    ASSERT_NE(ball, nullptr);
    // Points at x = 0, 10, 20, 30 are moved to 0, 4, 9.5 and 15.5 before the balls are placed.
    BumpaLevelBehaviour* level = MakeLevel({true, true, true, true}, {Kind(ball, 4, true)});
    const float xs[] = {0, 4, 9.5f, 15.5f};
    // Has to happen before Begin, because the balls are placed where the points stand at that
    // time.
    for (size_t i = 0; i < 4; ++i)
        points->InteractableSpawnPoints[i].PointTransform->SetPosition({xs[i], 0, 0});
    spawner->Begin(level);
    auto* a = PlacedAt<PlatesBallBehaviour>(0);
    auto* b = PlacedAt<PlatesBallBehaviour>(1);
    auto* c = PlacedAt<PlatesBallBehaviour>(2);
    // The gap from 9.5 to 15.5 is exactly 6 in floating point too, so this really tests that the
    // limit itself is excluded. For the same reason the third ball has only the second in reach,
    // 5.5 away.
    auto* d = PlacedAt<PlatesBallBehaviour>(3);
    EXPECT_EQ(a->ConnectedTarget(), b);
    EXPECT_EQ(b->ConnectedTarget(), a) << "4 units to a, 5.5 to c";
    EXPECT_EQ(c->ConnectedTarget(), b);
    EXPECT_EQ(d->ConnectedTarget(), nullptr) << "exactly 6 units is out of reach";

    // A reserved ball is still linked to; a burst one stays linked until the next placement.
    b->OnJumpStart();
    PoolingObjectsCounts& kind = points->PoolingObjects[0];
    // Respawning is switched on after Begin, through the level's own entry, which the controller
    // keeps reading.
    kind.Respawnable = true;
    kind.RespawnLimit = 0.1f;
    // Frees the last point and brings the count to 3 of 4, so a new ball is due after 0.1 seconds.
    spawner->Recycle(d);
    EXPECT_EQ(c->ConnectedTarget(), b);
    StepSeconds(0.2);
    ASSERT_EQ(Placed(), 4) << "the freed point got a new ball";
    EXPECT_EQ(a->ConnectedTarget(), b) << "the reserved ball is still the nearest";
    // The new ball stands at the same point, again exactly 6 from its neighbour, and so links to
    // nothing.
    EXPECT_EQ(PlacedAt<PlatesBallBehaviour>(3)->ConnectedTarget(), nullptr);
}

// Three balls in a row, each linked to the next (5 and 4 units apart): a jumper as heavy as the balls
// bursts each in turn and grows with each; a lighter one bounces along the same chain, once on each
// ball, and leaves them all standing.
TEST_F(LevelObjectsTest, AHeavyJumperBurstsAChainOfBallsInTurnAndALightOneBouncesAlongIt) {
    auto* ball = engine::Resources::Load<PlatesBallBehaviour>("Items/PlatesBall");
    ASSERT_NE(ball, nullptr) << log.Dump();
    struct Case {
        int jumperLevel, endLevel, bursts;
    };
    // The heavy jumper goes from 2 to 3 and then to 4, and the third burst adds nothing because 4
    // is the top. The light one stays at 1, below the balls' level of 2, and bursts none.
    for (Case c : {Case{2, 4, 3}, Case{1, 1, 0}}) {
        SCOPED_TRACE(c.jumperLevel);
        BumpaLevelBehaviour* level = MakeLevel({true, true, true}, {Kind(ball, 3, true)});
        const float xs[] = {0, 5, 9};
        for (size_t i = 0; i < 3; ++i)
            points->InteractableSpawnPoints[i].PointTransform->SetPosition({xs[i], 0, 0});
        spawner->Begin(level);
        PlatesBallBehaviour* balls[] = {PlacedAt<PlatesBallBehaviour>(0), PlacedAt<PlatesBallBehaviour>(1),
                                        PlacedAt<PlatesBallBehaviour>(2)};
        ASSERT_TRUE(balls[0] && balls[1] && balls[2]);
        EXPECT_EQ(balls[0]->ConnectedTarget(), balls[1]);
        EXPECT_EQ(balls[1]->ConnectedTarget(), balls[2]);
        // The last ball links back to the middle one, so following links alone would bounce
        // between the two for ever; the chain has to end here.
        EXPECT_EQ(balls[2]->ConnectedTarget(), balls[1]);
        std::vector<BaseInteractableBehaviour*> burst;
        // Declared after the list its handlers write to, so it is destroyed first and no handler
        // can outlive that list.
        std::vector<engine::ScopedConnection> watch;
        for (auto* b : balls)
            watch.emplace_back(b->Destroyed, b->Destroyed.Add([&](BaseInteractableBehaviour* gone) {
                burst.push_back(gone);
            }));

        TestCharacter* jumper = Character(c.jumperLevel, false);
        // Placed beside the row and facing along it, so the first jump leads straight to the ball
        // at x = 0.
        jumper->transform().SetPosition({-5, 0, 0});
        jumper->transform().SetForward({1, 0, 0});
        std::vector<int> levelsSeen;
        std::vector<PlatesBallBehaviour*> seatedOn;
        jumper->JumpTo(balls[0]);
        // Looks at every one of the 480 frames, since seats and levels in the middle of the chain
        // are gone by the end.
        for (int frame = 0; frame < 8 * 60; ++frame) {
            Step();
            if (levelsSeen.empty() || levelsSeen.back() != jumper->Level())
                levelsSeen.push_back(jumper->Level());
            // Burst balls are still looked at here, which relies on the controller pooling them
            // instead of freeing them. A ball is noted only when it differs from the last one, so
            // sitting for many frames counts once, but going back to an earlier ball would add an
            // entry and fail the check below.
            for (auto* b : balls)
                if (jumper->transform().Parent() == b->transform().Find("SittingPoint") &&
                    (seatedOn.empty() || seatedOn.back() != b))
                    seatedOn.push_back(b);
        }
        EXPECT_EQ(seatedOn, (std::vector<PlatesBallBehaviour*>{balls[0], balls[1], balls[2]}))
            << "landed on each ball once, in chain order";
        EXPECT_EQ(jumper->Level(), c.endLevel);
        ASSERT_EQ(burst.size(), size_t(c.bursts));
        if (c.bursts == 3) {
            EXPECT_EQ(burst, (std::vector<BaseInteractableBehaviour*>{balls[0], balls[1], balls[2]}))
                << "in chain order";
            // Three bursts but only three values, the starting level included, because the last
            // burst leaves the level at 4.
            EXPECT_EQ(levelsSeen, (std::vector<int>{2, 3, 4})) << "one level a burst, up to the top level";
        } else {
            EXPECT_EQ(Placed(), 3);
            for (auto* b : balls) EXPECT_TRUE(b->CanBeJumpedOn()) << "every ball is free again";
        }
        EXPECT_EQ(jumper->State(), CharState::Waiting) << "down and standing after the chain";
        EXPECT_EQ(jumper->transform().Parent(), nullptr);
        LevelBehaviour::Completed.Raise(true);
        // The jumper and the old level are removed, with a frame for it to take effect, so the
        // second case starts without the first one's objects.
        engine::Destroy(&jumper->gameObject());
        engine::Destroy(&level->gameObject());
        Step();
    }
}

TEST_F(LevelObjectsTest, MaterialListsOfDifferentLengthsKeepTheTemplatesLook) {
    GameObject* o = GameObject::Create("Ball");
    // Kept inactive until the fields are set, so the ball does not start up before its lists have
    // been read.
    o->SetActive(false);
    auto* mesh = GameObject::Create("Mesh", &o->transform())->AddComponent<engine::MeshRenderer>();
    mesh->SetColor(engine::Color::White());
    auto* b = o->AddComponent<PlatesBallBehaviour>();
    // Two primary colours against one secondary leave the second primary without a partner.
    nlohmann::json fields = {{"_primaryMaterialList", {"#FF0000", "#00FF00"}},
                             {"_secondaryMaterialList", {"#FFFFFF"}}};
    engine::Archive archive(fields, nullptr, "test");
    b->Configure(archive);
    o->SetActive(true);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Invalid material list"));
    // No colour was chosen, so the ball reports the empty one and the mesh keeps the white it was
    // given.
    EXPECT_EQ(b->Color(), engine::Color(0, 0, 0, 0));
    EXPECT_EQ(mesh->GetColor(), engine::Color::White());
}

TEST_F(LevelObjectsTest, AStrollThroughTheShippedItemsEatsFoodAndHitsTheWallAtEachEntry) {
    // Points at x = 0, 10, 20, 30: a hamburger, broccoli, a wall; the character walks along x.
    spawner->Begin(MakeLevel({false, false, false},
                             {Kind(engine::Resources::Load<HamburgerBehaviour>("Items/Hamburger"), 1),
                              Kind(engine::Resources::Load<BroccoliBehaviour>("Items/Broccoli"), 1),
                              Kind(engine::Resources::Load<WallBehaviour>("Items/Wall"), 1)}));
    ASSERT_EQ(Placed(), 3) << log.Dump();
    TestCharacter* character = Character(2, true);
    GameObject& body = character->gameObject();
    body.AddComponent<engine::CapsuleCollider>()->SetRadius(0.3f);
    // The test never calls CollectBy: the body is moved by hand, and its collider and kinematic
    // rigidbody let the physics step find the touches.
    body.AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    auto walkTo = [&](float x) {
        // Each step moves 0.1 units in 0.02 seconds, small against the radius of 0.3, so no item
        // is skipped. The limit of 200 steps allows 20 units, twice the longest walk here, and
        // ends the loop if the body gets stuck.
        for (int i = 0; i < 200 && body.transform().Position().x < x; ++i) {
            body.transform().SetPosition(body.transform().Position() + engine::Vector3{0.1f, 0, 0});
            runtime->Step(0.02f);
        }
    };
    // The row of points lies at z = 1, so walking along that line leads through each item.
    body.transform().SetPosition({-3, 0, 1});
    walkTo(3);
    EXPECT_EQ(character->Level(), 3) << "the hamburger";
    EXPECT_FALSE(spawner->InteractablesSpawnPoints()[0].HasItem);
    walkTo(13);
    EXPECT_EQ(character->Level(), 2) << "the broccoli";
    walkTo(23);
    EXPECT_EQ(character->Level(), 1) << "the wall";
    // Set back in front of the wall at x = 20 and clear of it, so walking on touches it afresh and
    // takes the level from 1 to 0.
    body.transform().SetPosition({17, 0, 1});
    walkTo(23);
    EXPECT_EQ(character->Level(), 0) << "the wall again, entered anew";
    EXPECT_TRUE(spawner->InteractablesSpawnPoints()[2].HasItem) << "the wall stays";
}

}  // namespace
