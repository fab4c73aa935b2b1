/*
 * Builds a small level in code, with a floor with a nav mesh, item spawn points and characters,
 * then steps the runtime to check how enemies choose, share, reach and lose their goals and when
 * they jump on others. The fixture's SetUp makes the floor, the spawner and the flags. A test then
 * calls PlaceItems, Enemy and finally StartMatch, because an enemy takes no target before that
 * event. Fields that refer to objects are given as names, which the shared NameRefs map turns into
 * pointers, so a name must be entered before the Configure call that uses it.
 */
#include "game/characters/enemy_controller.h"

#include <gtest/gtest.h>

#include <map>

#include "character_fixture.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/rigidbody.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/tween/tween_manager.h"
#include "framework/ui/kes_world_label.h"
#include "game/characters/match_controller.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/game_components.h"
#include "game/level_objects/collectables.h"
#include "game/level_objects/collision_detector.h"
#include "game/level_objects/spawn_controller.h"
#include "game/ui/country_flags_container.h"
#include "game/ui/leaderboard_database.h"
#include "support/runtime_fixture.h"

using namespace Game::Scripts::LevelObjects;
using engine::GameObject;
using engine::Vector3;
using Game::Scripts::Behaviours::BumpaLevelBehaviour;
using Game::Scripts::Characters::CharacterController;
using Game::Scripts::Characters::CharState;
using Game::Scripts::Characters::EnemyController;
using Game::Scripts::Controllers::MatchController;

namespace {

/// Resolves the references of hand-written fields by object name.
class NameRefs final : public engine::ReferenceMap {
public:
    // Holds plain pointers that it doesn't own. Components may be entered as well as game objects,
    // since both are stored as engine::Object.
    std::map<std::string, engine::Object*> objects;
    nlohmann::json Encode(const engine::Object*) override { return nullptr; }
    // A reference that isn't a string is treated like an unknown name, which keeps
    // get<std::string>() from being called on the wrong JSON type. The comma expression sets the
    // error and returns null, and the error then fails the check in Configure.
    engine::Object* Resolve(const nlohmann::json& ref, std::string& error) override {
        auto it = ref.is_string() ? objects.find(ref.get<std::string>()) : objects.end();
        if (it == objects.end()) return error = "unknown", nullptr;
        return it->second;
    }
};

/// Someone to jump on: a running character of a chosen level with a body the detector can feel.
class Target final : public CharacterController {
public:
    BUMPA_COMPONENT(Target)
    void SetLevel(int level) {
        while (Level() < level) Upgrade();
        while (Level() > level) Downgrade();
    }
};

class EnemyControllerTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Game::Scripts::RegisterGameComponents();
        engine::ComponentRegistry::Register<Target>();
        engine::ComponentRegistry::Register<character_testing::StandInBody>();
        GameObject* floor = GameObject::Create("Floor");
        floor->SetLayer(engine::LayerMask::NameToLayer("Platform"));
        // The box is 1 high and centred at -0.5, so its top lies at y = 0, where the characters
        // are placed. Its 30 units of width reach from -15 to 15 in x and z, which leaves the
        // parking spot of the targets at (-20, -20) off the floor.
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<engine::BoxCollider>()->SetSize({30, 1, 30});
        floor->AddComponent<engine::NavMeshSurface>();
        // A fatal failure here leaves SetUp at once, and the test body doesn't run, so no test
        // works with the spawner and flags still null.
        ASSERT_TRUE(engine::NavMesh::HasMesh());
        spawner = GameObject::Create("Managers")->AddComponent<SpawnController>();
        flags = GameObject::Create("Flags")
                    ->AddComponent<Game::Scripts::Models::Leaderboards::CountryFlagsContainer>();
        // Keys and values pair up by position: "de" goes with "flags/de" and "fr" with "flags/fr".
        // The default has a name of its own, so a test can tell a looked-up flag from the
        // fallback.
        Configure(*flags, {{"_defaultFlag", "flags/default"},
                           {"_flags", {{"m_keys", {"de", "fr"}}, {"m_values", {"flags/de", "flags/fr"}}}}});
        refs.objects["Flags"] = &flags->gameObject();
    }

    void Configure(engine::Component& c, nlohmann::json fields) {
        engine::Archive a(fields, &refs, "test");
        c.Configure(a);
        // ASSERT_TRUE returns only from Configure. The caller carries on with a half-configured
        // component, but the test is already marked as failed.
        ASSERT_TRUE(a.Errors().empty()) << a.Errors().front();
    }
    /// Items of the kinds given, at x = -8, -4, 0, 4, 8 ... along z = 8.
    void PlaceItems(std::vector<std::pair<BaseInteractableBehaviour*, int>> kinds) {
        GameObject* root = GameObject::Create("Level");
        auto* level = root->AddComponent<BumpaLevelBehaviour>();
        level->ItemsParent = GameObject::Create("Items", &root->transform());
        auto* points = GameObject::Create("Points", &root->transform())->AddComponent<SpawnPointBehaviour>();
        // Runs on across the kinds instead of starting again for each, so two kinds of one item
        // each get x = -8 and x = -4 and never share a point.
        int n = 0;
        for (auto& [item, count] : kinds) {
            PoolingObjectsCounts k;
            k.InteractableBehaviour = item;
            k.Count = count;
            k.IsConnectable = false;
            points->PoolingObjects.push_back(k);
            for (int i = 0; i < count; ++i, ++n) {
                GameObject* p = GameObject::Create("P", &points->transform());
                p->transform().SetPosition({-8.0f + 4.0f * float(n), 0, 8});
                points->InteractableSpawnPoints.push_back({&p->transform(), false});
            }
        }
        // Begin comes last because it is handed the level, whose item parent, counts and spawn
        // points must be filled in by then.
        spawner->Begin(level);
    }
    template <class T>
    T* Template() {
        // Each T has its own counter, so the first hamburger and the first broccoli holder are
        // both called "Template1". The names are not unique across kinds and nothing should look a
        // holder up by name.
        static int n = 0;
        GameObject* holder = GameObject::Create("Template" + std::to_string(++n));
        // Switching off the parent before the item exists keeps the template out of play from the
        // start, while the item's own active flag stays on.
        holder->SetActive(false);
        GameObject* o = GameObject::Create("Item", &holder->transform());
        o->SetLayer(engine::LayerMask::NameToLayer("Interactable"));
        auto* trigger = o->AddComponent<engine::SphereCollider>();
        trigger->SetIsTrigger(true);
        trigger->SetRadius(0.5f);
        return o->AddComponent<T>();
    }
    /// A stand-in body and the points a character template configures, under the reference names `id/...`.
    nlohmann::json Dress(GameObject* o, const std::string& id) {
        // Creates the body and the points as children of `o` and returns the fields that name
        // them. The names resolve only through `refs`, so the result has to go to this fixture's
        // Configure.
        GameObject::Create("Body", &o->transform())->AddComponent<character_testing::StandInBody>();
        auto point = [&](const char* n, Vector3 local, Vector3 euler = {}) {
            GameObject* p = GameObject::Create(n, &o->transform());
            p->transform().SetLocalPosition(local);
            p->transform().SetLocalEulerAngles(euler);
            // The id prefix keeps characters apart: the first enemy enters "E1/SittingPoint" and
            // the first target "T1/SittingPoint". Without it a later character would take over the
            // points of an earlier one.
            refs.objects[id + "/" + n] = p;
            return id + "/" + n;
        };
        return {{"_sittingPoint", point("SittingPoint", {0, 1.0f, -0.3f})},
                {"_jumpDestination", point("JumpDestination", {0, 1.1f, -0.3f})},
                {"_forwardJumpDirection", point("ForwardJump", {0, 0.5f, 0.3f}, {-45, 0, 0})},
                {"_backwardJumpDirection", point("BackwardJump", {0, 0.5f, 0}, {-35, 0, 0})},
                {"_platformLayer", {"Platform", "Barrier"}},
                {"_jumpForce", 300}};
    }
    /// An enemy at `at`, facing +z, with a detection volume of radius 3 around it and a body that eats.
    EnemyController* Enemy(Vector3 at, int level = 0) {
        GameObject* o = GameObject::Create("Enemy");
        o->transform().SetPosition(at);
        o->SetLayer(engine::LayerMask::NameToLayer("Character"));
        o->AddComponent<engine::CapsuleCollider>()->SetRadius(0.3f);
        // Kinematic, so gravity and collision forces don't move the body and its position is left
        // to the agent and the controller.
        o->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        o->AddComponent<engine::NavMeshAgent>();
        auto* db = o->AddComponent<CpiTemplate::KestroFakeLeaderboard::Scripts::LeaderboardDatabase>();
        Configure(*db, {{"_countryFlagsContainer", "Flags"}});
        GameObject* detector = GameObject::Create("Detector", &o->transform());
        detector->SetLayer(engine::LayerMask::NameToLayer("Detector"));
        auto* volume = detector->AddComponent<engine::SphereCollider>();
        volume->SetIsTrigger(true);
        // Must stay above the 1.5 units at which the jumping test places its targets, and below
        // the distance between enemies that should ignore each other.
        volume->SetRadius(3);
        detector->AddComponent<CollisionDetector>();
        GameObject* label = GameObject::Create("Label", &o->transform());
        auto* name = label->AddComponent<KestroUI::KesWorldLabel>();
        auto* flag = label->AddComponent<engine::Image>();
        std::string id = "E" + std::to_string(++enemies);
        nlohmann::json fields = Dress(o, id);
        auto* enemy = o->AddComponent<EnemyController>();
        // Detector and Label are entered as game objects, while Name and Flag are components of
        // the label object, each matching what its field refers to.
        refs.objects[id + "/Detector"] = detector;
        refs.objects[id + "/Label"] = label;
        refs.objects[id + "/Name"] = name;
        refs.objects[id + "/Flag"] = flag;
        fields.update({{"_targetDetector", id + "/Detector"},
                       {"_nameUI", id + "/Label"},
                       {"_name", id + "/Name"},
                       {"_flagImage", id + "/Flag"}});
        Configure(*enemy, fields);
        // Initialize needs the configured references, and the upgrades follow it one at a time, so
        // the enemy reaches its level by the same steps as in a match.
        enemy->Initialize();
        for (int i = 0; i < level; ++i) enemy->Upgrade();
        return enemy;
    }
    Target* RunningTarget(int level) {
        GameObject* o = GameObject::Create("Target");
        // Parked off the floor and far from the enemies, so it enters no detection volume until a
        // test moves it there.
        o->transform().SetPosition({-20, 0, -20});
        o->SetLayer(engine::LayerMask::NameToLayer("Character"));
        o->AddComponent<engine::CapsuleCollider>()->SetRadius(0.3f);
        o->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        nlohmann::json fields = Dress(o, "T" + std::to_string(++targets));
        auto* t = o->AddComponent<Target>();
        Configure(*t, fields);
        t->Initialize();
        // SetLevel goes up or down until Level() equals the wanted value, so that value must be
        // one the two steps can reach, or the loop would not end.
        t->SetLevel(level);
        t->Move();
        return t;
    }
    // Only enemies that exist when the event is raised can hear it, so one created later needs
    // another call.
    void StartMatch() { MatchController::MatchStarted.Raise(); }

    NameRefs refs;
    SpawnController* spawner = nullptr;
    Game::Scripts::Models::Leaderboards::CountryFlagsContainer* flags = nullptr;
    int enemies = 0;
    int targets = 0;
};

TEST_F(EnemyControllerTest, ShowsANameFromTheTableAndARandomCountrysFlagAndWalksAtItsLevelsSpeed) {
    PlaceItems({{Template<HamburgerBehaviour>(), 1}});
    EnemyController* enemy = Enemy({0, 0, 0}, 2);
    const auto& names = CpiTemplate::KestroFakeLeaderboard::Scripts::LeaderboardDatabase::names;
    // The name is picked at random, so the test asks only that it comes from the table and that
    // the label shows the same one.
    EXPECT_NE(std::find(names.begin(), names.end(), enemy->DisplayedName()), names.end());
    GameObject* label =
        enemy->transform().Find("Label") ? &enemy->transform().Find("Label")->gameObject() : nullptr;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<KestroUI::KesWorldLabel>()->GetText(), enemy->DisplayedName());
    std::string flag = label->GetComponent<engine::Image>()->GetSprite().name;
    EXPECT_TRUE(flag == "flags/de" || flag == "flags/fr") << flag;
    EXPECT_EQ(label->GetComponent<KestroUI::KesWorldLabel>()->GetFlag().name, flag)
        << "drawn beside the name";

    auto* agent = enemy->GetComponent<engine::NavMeshAgent>();
    EXPECT_FLOAT_EQ(agent->speed(), 2.0f) << "4 at half speed from level 2 on";
    enemy->Downgrade();
    // Level 1 gives 3, three quarters of the base speed of 4, so the slowdown comes in steps and
    // is undone when a level is lost.
    EXPECT_FLOAT_EQ(agent->speed(), 3.0f);
    EXPECT_FALSE(enemy->CanMakeDecision()) << "nothing is decided before the match starts";
    Step(30);
    EXPECT_EQ(enemy->CurrentTarget(), nullptr) << "a free item was there to take";
    StartMatch();
    // The choice may take some frames after the start, so the loop waits up to 300 and stops at
    // the first target.
    for (int i = 0; i < 300 && !enemy->CurrentTarget(); ++i) Step();
    EXPECT_NE(enemy->CurrentTarget(), nullptr);
}

TEST_F(EnemyControllerTest, TwoEnemiesNeverGoForTheSameItemAndTheOneLeftOverKeepsSearching) {
    PlaceItems({{Template<HamburgerBehaviour>(), 1}, {Template<BroccoliBehaviour>(), 1}});
    // Far enough apart that none of them sees another to jump on.
    EnemyController* a = Enemy({-10, 0, -10});
    // The closest pair here is 4 apart in z and 10 in x, about 10.8 units, well beyond the
    // detection radius of 3.
    EnemyController* b = Enemy({10, 0, -10});
    EnemyController* c = Enemy({0, 0, -14});
    StartMatch();
    for (int i = 0; i < 120; ++i) {
        Step();
        // Made anew each frame, because an item may change hands over time; only two enemies
        // holding it in the same frame is an error.
        std::vector<BaseInteractableBehaviour*> goals;
        for (auto* e : {a, b, c})
            if (auto* g = e->CurrentTarget()) {
                EXPECT_EQ(std::count(goals.begin(), goals.end(), g), 0) << "frame " << i;
                EXPECT_TRUE(g->Reserved());
                goals.push_back(g);
            }
    }
    int searching = 0;
    for (auto* e : {a, b, c}) searching += e->State() == CharState::SearchingTarget;
    EXPECT_EQ(searching, 1) << "two items, three enemies";
    // With false the list leaves out reserved items, so it is empty once both are claimed. The
    // items lie at least 18 units away in z, and 120 frames are too few to reach and eat one.
    EXPECT_TRUE(spawner->GetInteractables(false).empty());
}

TEST_F(EnemyControllerTest, AnEnemyWalksToItsItemAndEatsItAndAGoneItemSendsItSearchingAtOnce) {
    PlaceItems({{Template<HamburgerBehaviour>(), 1}, {Template<CarrotBehaviour>(), 1}});
    EnemyController* enemy = Enemy({0, 0, -4});
    StartMatch();
    StepUntil([&] { return enemy->CurrentTarget() != nullptr; }, {.frames = 300});
    BaseInteractableBehaviour* first = enemy->CurrentTarget();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(enemy->State(), CharState::Moving);
    // Noted before the item is collected, since the expected level at the end depends on which of
    // the two was left over.
    bool burger = dynamic_cast<HamburgerBehaviour*>(first) != nullptr;

    // The other item is taken by somebody else on the way: nothing changes for this one. Its own item
    // eaten by somebody else sends it searching.
    Target* other = RunningTarget(0);
    // Collected directly by a character that is far away. No frame is stepped before the checks
    // below, so the enemy must react within this call.
    static_cast<BaseCollectableBehaviour*>(first)->CollectBy(other->gameObject());
    EXPECT_EQ(enemy->State(), CharState::SearchingTarget);
    EXPECT_EQ(enemy->CurrentTarget(), nullptr);

    // It walks to the last item and eats it by touching it.
    for (int i = 0; i < 60 * 15 && spawner->GetInteractables(true).size() == 1; ++i) Step();
    EXPECT_TRUE(spawner->GetInteractables(true).empty()) << "the enemy reached the last item";
    // If the burger went to the other character, the enemy eats the carrot and stays at level 0;
    // otherwise the burger lifts it to 1.
    EXPECT_EQ(enemy->Level(), burger ? 0 : 1)
        << "it ate what was left: " << (burger ? "the carrot" : "the burger");
    Step(3);
    EXPECT_EQ(enemy->State(), CharState::SearchingTarget) << "nothing left: it keeps searching";
}

TEST_F(EnemyControllerTest, JumpsOntoLighterTargetsAlwaysAndOntoOthersOnACoinTossButNotBehindOrEarly) {
    PlaceItems({{Template<HamburgerBehaviour>(), 1}, {Template<BroccoliBehaviour>(), 1}});
    EnemyController* enemy = Enemy({0, 0, -10}, 3);
    StartMatch();
    // Steps until the enemy walks to an item, up to 600 frames, and reports whether it got there.
    // Each trial needs this state as its starting point.
    auto runningEnemy = [&] {
        for (int i = 0; i < 600 && enemy->State() != CharState::Moving; ++i) Step();
        return enemy->State() == CharState::Moving;
    };
    // Places the target in front of (or behind) the enemy and lets the volume feel it; true when the
    // enemy jumped.
    auto entry = [&](Target* target, bool behind, bool moving = true) {
        // Taking the target out of the volume and stepping once lets the detector notice that it
        // left, so that the placement below counts as a new entry.
        target->transform().SetPosition({-20, 0, -20});
        runtime->Step(0.02f);
        EXPECT_TRUE(runningEnemy());
        // Read only now, because the enemy turns as it walks and an older direction could put the
        // target on the wrong side.
        Vector3 f = enemy->transform().Forward();
        if (moving) target->Move();
        target->transform().SetPosition(enemy->transform().Position() + f * (behind ? -1.5f : 1.5f));
        runtime->Step(0.02f);
        runtime->Step(0.02f);
        bool jumped = enemy->State() == CharState::Jumping;
        if (jumped) {
            // Only the decision matters here: the flight itself is cut short and the enemy stands up.
            engine::TweenManager::Current().KillAll();
            enemy->StandUp(false);
            StepSeconds(0.3);
        }
        return jumped;
    };

    Target* light = RunningTarget(2);
    ASSERT_TRUE(runningEnemy());
    EXPECT_FALSE(entry(light, false)) << "the volume sleeps for the first second";
    StepSeconds(1.0);

    int lightJumps = 0, evenJumps = 0, behindJumps = 0;
    for (int i = 0; i < 20; ++i) lightJumps += entry(light, false);
    Target* even = RunningTarget(3);
    // The lighter target is moved away, so that only the even one enters the volume in the next
    // trials.
    light->transform().SetPosition({-20, 0, 20});
    for (int i = 0; i < 40; ++i) evenJumps += entry(even, false);
    for (int i = 0; i < 10; ++i) behindJumps += entry(light, true);
    EXPECT_EQ(lightJumps, 20);
    // With 40 fair tosses about 20 jumps are expected, with a standard deviation of about 3.2. The
    // accepted range of 9 to 31 therefore fails by chance very rarely.
    EXPECT_GT(evenJumps, 8);
    EXPECT_LT(evenJumps, 32);
    EXPECT_EQ(behindJumps, 0);

    // A standing character cannot be jumped on, not even a lighter one that is always jumped on moving.
    even->transform().SetPosition({-20, 0, 20});
    light->Stop();
    int standingJumps = 0;
    // The last argument keeps entry from calling Move, which would set the stopped target running
    // again.
    for (int i = 0; i < 5; ++i) standingJumps += entry(light, false, false);
    EXPECT_EQ(standingJumps, 0);
    EXPECT_EQ(light->State(), CharState::Waiting);
}

TEST_F(EnemyControllerTest, AnEliminatedEnemyReleasesItsItemAndStopsDeciding) {
    PlaceItems({{Template<HamburgerBehaviour>(), 1}});
    EnemyController* enemy = Enemy({0, 0, -4});
    StartMatch();
    BaseInteractableBehaviour* goal = nullptr;
    for (int i = 0; i < 600 && !goal; ++i) Step(), goal = enemy->CurrentTarget();
    ASSERT_NE(goal, nullptr);
    EXPECT_TRUE(goal->Reserved());
    enemy->Eliminate();
    // Checked without a step in between: the item must be free as soon as Eliminate returns, so
    // that others can claim it.
    EXPECT_FALSE(goal->Reserved());
    EXPECT_FALSE(enemy->CanMakeDecision());
    EXPECT_FALSE(enemy->transform().Find("Label")->gameObject().ActiveSelf());
    Step(30);
    EXPECT_EQ(enemy->CurrentTarget(), nullptr);
    EXPECT_EQ(enemy->State(), CharState::Eliminated);
}

// Crowd separation holds an agent still a little short of its goal while another agent stands near it.
// The item cannot be eaten here, so only the arrival can send the enemy searching again.
class EnemyArrivalTest : public EnemyControllerTest, public testing::WithParamInterface<bool> {};

TEST_P(EnemyArrivalTest, AnEnemyWithAnotherAgentBesideItsGoalArrivesAndSearchesAgain) {
    bool neighbourEliminated = GetParam();
    PlaceItems({{Template<HamburgerBehaviour>(), 1}});
    BaseInteractableBehaviour* item = spawner->GetInteractables(true).at(0);
    // Without its trigger the item can't be eaten by touch and stays in place as a goal.
    item->GetComponent<engine::SphereCollider>()->SetEnabled(false);
    Vector3 goal = item->transform().Position();
    // About 0.58 units from the goal, near enough for a live agent to hold the newcomer off.
    Vector3 beside = goal + Vector3{0.3f, 0, 0.5f};
    if (neighbourEliminated) {
        EnemyController* dead = Enemy(beside);
        StartMatch();
        dead->Eliminate();
        EXPECT_FALSE(dead->GetComponent<engine::NavMeshAgent>()->isOnNavMesh()) << "out of the crowd";
    } else {
        // A bare agent without a controller: it takes up room in the crowd but never goes
        // anywhere.
        GameObject* standing = GameObject::Create("Standing");
        standing->transform().SetPosition(beside);
        standing->AddComponent<engine::NavMeshAgent>();
    }
    EnemyController* enemy = Enemy(goal - Vector3{0, 0, 6});
    // Raised again in the eliminated case, because this enemy didn't exist the first time.
    StartMatch();
    for (int i = 0; i < 600 && enemy->CurrentTarget() != item; ++i) Step();
    ASSERT_EQ(enemy->CurrentTarget(), item);
    for (int i = 0; i < 60 * 10 && enemy->State() == CharState::Moving; ++i) Step();
    EXPECT_EQ(enemy->State(), CharState::SearchingTarget) << "it arrived and looks for its next goal";
    // The goal is flattened to y = 0, so the item's height doesn't count as a shortfall.
    float shortBy = Vector3::Distance(enemy->transform().Position(), {goal.x, 0, goal.z});
    // Beside a standing agent the stopping distance depends on the separation, so only the
    // eliminated case sets a limit.
    if (neighbourEliminated) {
        EXPECT_LT(shortBy, 0.15f) << "nothing pushes it away from the goal";
    }
}

INSTANTIATE_TEST_SUITE_P(Neighbours, EnemyArrivalTest, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Eliminated" : "Standing"; });

}  // namespace
