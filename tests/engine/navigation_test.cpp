/*
 * Checks the navigation world, its agents and its baked files against a small level made of box
 * colliders. The fixture builds the level, and the tests then ask the mesh for paths, or give
 * agents destinations and step the runtime to see where they end up. Two tests play one scenario
 * twice with a single condition changed and demand the same result, so both plays must create the
 * same agents in the same order. The bake test puts chosen bytes under the file name a geometry
 * looks for and sees which mesh comes out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <recastnavigation/DetourCrowd.h>

#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_bake.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/project_settings.h"
#include "engine/scene/game_object.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

using namespace engine;

namespace {

// A 20 x 20 floor with a wall across its middle that leaves a gap at one end.
class NavigationTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        level = GameObject::Create("Level");
        // The floor's top lies at y = 0 and spans -10 to 10 in x and z. The wall is centred at z =
        // -2 and 16 long, so it runs from z = -10 to 6 and leaves the gap between 6 and 10.
        Box("Floor", {0, -0.5f, 0}, {20, 1, 20}, "Default");
        Box("Wall", {0, 1, -2}, {1, 2, 16}, "Barrier");
        // Added after the boxes, so the colliders are there when the surface looks for geometry.
        // The tests start with a mesh and make no build call of their own for it.
        level->AddComponent<NavMeshSurface>();
    }
    void Box(const char* name, Vector3 at, Vector3 size, const char* layer) {
        GameObject* o = GameObject::Create(name, &level->transform());
        o->transform().SetPosition(at);
        o->SetLayer(LayerMask::NameToLayer(layer));
        o->AddComponent<BoxCollider>()->SetSize(size);
    }
    // The agent is not put under the level, so it outlives the level when a test destroys that.
    NavMeshAgent* Agent(Vector3 at) {
        GameObject* o = GameObject::Create("Agent");
        o->transform().SetPosition(at);
        return o->AddComponent<NavMeshAgent>();
    }
    GameObject* level = nullptr;
};

TEST_F(NavigationTest, AnAgentWalksAroundTheWallToItsDestination) {
    ASSERT_TRUE(NavMesh::HasMesh());
    NavMeshAgent* agent = Agent({-5, 0, -5});
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination({5, 0, -5}));
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_TRUE(agent->hasPath());
    Step(1);
    // The straight line is 10 long. Round the wall it is about 11.9 to the near corner at z = 6, 1
    // along the wall's end and 11.9 back, some 24.8 in all, so anything under 20 would mean a path
    // through the wall.
    EXPECT_GT(agent->remainingDistance(), 20.0f) << "the way round the wall's end at z = 6";
    float maxZ = -10;
    // The step limit makes an agent that never arrives fail the checks below instead of hanging
    // the test.
    for (int i = 0; i < 60 * 20 && agent->remainingDistance() > 0.05f; ++i) {
        Step(1);
        maxZ = std::max(maxZ, agent->transform().Position().z);
    }
    // The wall ends at z = 6, so an agent that cut through it would never get this far.
    EXPECT_GT(maxZ, 6.0f);
    EXPECT_LT(Vector3::Distance(agent->transform().Position(), {5, 0, -5}), 0.2f);
    EXPECT_LT(agent->remainingDistance(), 0.1f);

    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, -5}, {5, 0, -5}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // The start, the goal, and at least one turn at the wall's end.
    EXPECT_GE(path.corners.size(), 3u);
}

TEST_F(NavigationTest, GeometryBuiltBeforeGetsItsMeshBackAndChangedGeometryANewOne) {
    NavigationWorld& world = runtime->navigation();
    NavMeshSource first = NavigationWorld::Collect(level);
    // The mesh read here is the one the fixture's surface brought about, before any Build call of
    // this test.
    std::vector<Vector3> firstMesh = NavMesh::Triangulation();
    // A copy, so that `first` stays as collected and can be built again below.
    NavMeshSource moved = first;
    for (Vector3& v : moved.triangles) v.x += 3;  // the same level three metres over
    ASSERT_TRUE(world.Build(moved));
    std::vector<Vector3> movedMesh = NavMesh::Triangulation();
    EXPECT_NE(movedMesh, firstMesh);
    ASSERT_TRUE(world.Build(first));
    EXPECT_EQ(NavMesh::Triangulation(), firstMesh);
    // The mesh that came back carries agents and paths like a built one.
    NavMeshAgent* agent = Agent({-5, 0, -5});
    ASSERT_TRUE(agent->isOnNavMesh());
    EXPECT_TRUE(agent->SetDestination({5, 0, -5}));
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
}

TEST_F(NavigationTest, ADestinationOffTheMeshIsItsNearestPointOrAFailedPath) {
    NavMeshAgent* agent = Agent({-5, 0, 0});
    // The floor ends at x = -10, so this point is 2 outside it: close enough to be accepted, yet
    // the path counts as partial because it stops short of what was asked.
    ASSERT_TRUE(agent->SetDestination({-12, 0, 0}));
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathPartial);
    StepSeconds(5);
    EXPECT_LT(agent->transform().Position().x, -9.0f) << "at the floor's edge, as near as it gets";

    // Far beyond any nearest point the call would accept. The failure also drops the path the
    // agent had, so nothing of the earlier destination remains.
    EXPECT_FALSE(agent->SetDestination({300, 0, 0}));
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathInvalid);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
    Vector3 before = agent->transform().Position();
    StepSeconds(1);
    // The 0.3 leaves room to brake; an instant halt is not demanded.
    EXPECT_LT(Vector3::Distance(agent->transform().Position(), before), 0.3f) << "it comes to a stop";

    NavMeshHit hit;
    // One unit above the floor lies within the distance of 2 and drops to y = 0. Ten units above
    // does not.
    ASSERT_TRUE(NavMesh::SamplePosition({3, 1, 3}, hit, 2));
    EXPECT_NEAR(hit.position.y, 0, 0.1f);
    EXPECT_FALSE(NavMesh::SamplePosition({3, 10, 3}, hit, 2));
    // `hit` is reused from the successful query, so the failed one has to reset it.
    EXPECT_FALSE(hit.hit);
}

TEST_F(NavigationTest, TwoAgentsPassingHeadOnKeepApart) {
    // The two swap places along z = 4, on the side of the wall where nothing else is in the way,
    // so the straight lines lead right through each other.
    NavMeshAgent* a = Agent({4, 0, 4});
    NavMeshAgent* b = Agent({8, 0, 4});
    a->SetDestination({8, 0, 4});
    b->SetDestination({4, 0, 4});
    float closest = 100;
    for (int i = 0; i < 60 * 6; ++i) {
        Step(1);
        closest = std::min(closest, Vector3::Distance(a->transform().Position(), b->transform().Position()));
    }
    // Two radii of 0.35 touch at 0.7, so this bound tolerates an overlap of up to 0.2 while they
    // squeeze past.
    EXPECT_GT(closest, 0.5f) << "two agents of radius 0.35 never overlap much";
    EXPECT_LT(Vector3::Distance(a->transform().Position(), {8, 0, 4}), 0.5f);
    EXPECT_LT(Vector3::Distance(b->transform().Position(), {4, 0, 4}), 0.5f);
}

TEST_F(NavigationTest, StoppingWarpingAndLosingTheMesh) {
    NavMeshAgent* agent = Agent({5, 0, 5});
    agent->SetDestination({5, 0, -5});
    // Stopped before the first step, so the agent must not move at all, but it keeps its path.
    agent->SetIsStopped(true);
    StepSeconds(1);
    EXPECT_LT(Vector3::Distance(agent->transform().Position(), {5, 0, 5}), 0.1f);
    EXPECT_TRUE(agent->hasPath());
    // Going on needs no new destination: the path kept while stopped is taken up again, and a
    // second is enough to cover 1.5 units from z = 5.
    agent->SetIsStopped(false);
    StepSeconds(1);
    EXPECT_LT(agent->transform().Position().z, 3.5f);

    EXPECT_TRUE(agent->Warp({-5, 0, -5}));
    EXPECT_FALSE(agent->hasPath());
    EXPECT_NEAR(agent->transform().Position().x, -5, 0.1f);
    // A warp to a place without mesh fails and also takes the agent off the mesh it was on.
    EXPECT_FALSE(agent->Warp({50, 0, 50}));
    EXPECT_FALSE(agent->isOnNavMesh());

    // Back on the mesh first, so that what takes the agent off it next is the loss of the level
    // and not the failed warp.
    agent->Warp({-5, 0, -5});
    Destroy(level);
    Step(1);
    EXPECT_FALSE(NavMesh::HasMesh()) << "the level took its mesh with it";
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->SetDestination({0, 0, 0}));
    // Nothing is checked afterwards: these steps only have to run with an agent that has no mesh
    // under it.
    Step(2);
}

// Agents arriving in a crowd that is full move it to a larger one in the middle of a walk: the walk
// goes on exactly as in a crowd that already had the room, gaps left by departed agents included.
TEST_F(NavigationTest, ACrowdThatGrowsMidWalkMovesItsAgentsAsOneThatHadRoom) {
    NavigationWorld& world = runtime->navigation();
    // Plays the scenario once and notes the crowd's capacity before and after the large group
    // arrives. Both plays use the same world, so the second one finds the capacity the first left
    // behind.
    auto walk = [&](std::vector<int>& capacities) {
        std::vector<NavMeshAgent*> agents;
        auto add = [&](int count) {
            for (int i = 0; i < count; ++i) {
                int k = int(agents.size());
                // Place and goal follow from the index alone, so both plays are alike. Agents
                // stand six to a row, 1.2 apart: k = 7 starts at (-6.8, -6.8) and heads for (5,
                // -6). All start on one side of the wall and have goals on the other.
                NavMeshAgent* a = Agent({-8.0f + float(k % 6) * 1.2f, 0, -8.0f + float(k / 6) * 1.2f});
                a->SetDestination({7.0f - float(k % 5), 0, -6.0f + float(k % 7)});
                agents.push_back(a);
            }
        };
        add(6);
        Step(10);
        agents[2]->SetEnabled(false);  // a free slot below the ones still walking
        Step(10);
        capacities.push_back(world.CrowdCapacity());
        add(30);
        capacities.push_back(world.CrowdCapacity());
        Step(120);
        std::vector<Vector3> at;
        for (NavMeshAgent* a : agents) at.push_back(a->transform().Position());
        // Every agent goes, so the next play starts with an empty crowd and differs only in its
        // capacity.
        for (NavMeshAgent* a : agents) Destroy(&a->gameObject());
        Step(1);
        return at;
    };
    std::vector<int> grown, roomy;
    std::vector<Vector3> afterGrowing = walk(grown);
    std::vector<Vector3> withRoom = walk(roomy);
    EXPECT_LT(grown[0], 36) << "the crowd starts at what the level has";
    // Of the 36 agents added one is disabled, so 35 need a place at once.
    EXPECT_GE(grown[1], 35);
    // This fixes the order of the two plays: the one that grows has to come first.
    EXPECT_EQ(roomy[0], grown[1]) << "the second walk needs no growing";
    EXPECT_EQ(afterGrowing, withRoom);
    // Without this, two plays in which nobody moved would count as equal too.
    EXPECT_GT(Vector3::Distance(afterGrowing[0], {-8, 0, -8}), 3.0f) << "they walked";
}

// Agents standing in a crowd (no destination yet, stopped on the way, stopped mid-walk while still
// moving, and two on the same spot) are let through the crowd's velocity sampling; the walkers weaving
// through them, one whose path was dropped on its way in (it keeps its desired speed), and the standing
// agents themselves end every step where the crowd's own way puts them.
TEST_F(NavigationTest, StandingAgentsPassedByVelocitySamplingMoveExactlyAsSampled) {
    NavigationWorld& world = runtime->navigation();
    // Agents 0 to 4 are the standing ones, 5 to 8 the walkers, and 9 the one that loses its path.
    // The indices below depend on the order in which `play` creates them.
    constexpr size_t kAgents = 10, kWalker = 6, kDropped = 9;
    // Returns position and velocity of each agent after each step, 240 steps x 10 agents x 2 =
    // 4800 entries, and the sum of velocity samples in `samples`. Only `passStill` differs between
    // the two plays.
    auto play = [&](bool passStill, int& samples) {
        world.SetPassStillAgents(passStill);
        std::vector<NavMeshAgent*> agents;
        for (Vector3 at :
             {Vector3{3, 0, 3}, Vector3{3.4f, 0, 3}, Vector3{3, 0, 3.4f}, Vector3{5, 0, 5}, Vector3{5, 0, 5}})
            agents.push_back(Agent(at));
        // Agents 1 and 2 have a path but are stopped before the first step; 0, 3 and 4 never get a
        // destination.
        agents[1]->SetDestination({8, 0, 8});
        agents[1]->SetIsStopped(true);
        agents[2]->SetDestination({-8, 0, -8});
        agents[2]->SetIsStopped(true);
        for (int k = 0; k < 4; ++k) {
            // The walkers start on a diagonal from (1, 8) to (4, 5) and end between (6, 1) and (3,
            // 4), so their lines cross among the standing agents.
            NavMeshAgent* walker = Agent({1.0f + float(k), 0, 8.0f - float(k)});
            walker->SetDestination({6.0f - float(k), 0, 1.0f + float(k)});
            agents.push_back(walker);
        }
        agents.push_back(Agent({9, 0, 4}));
        agents.back()->SetDestination({0.5f, 0, 4});
        std::vector<Vector3> track;
        samples = 0;
        for (int i = 0; i < 240; ++i) {
            // These changes come mid-play so that agents switch between moving and standing: an
            // agent may be passed over only while it stands, and has to be sampled again once
            // agent 1 is let go.
            if (i == 25) agents[kDropped]->ResetPath();
            if (i == 60) agents[5]->SetIsStopped(true);  // at walking speed
            if (i == 150) agents[1]->SetIsStopped(false);
            Step(1);
            // Added up step by step, because the crowd reports only its latest update.
            samples += world.crowd()->getVelocitySampleCount();
            for (NavMeshAgent* a : agents) {
                track.push_back(a->transform().Position());
                track.push_back(a->velocity());
            }
        }
        for (NavMeshAgent* a : agents) Destroy(&a->gameObject());
        Step(1);
        return track;
    };
    int sampledAll = 0, sampledMoving = 0;
    std::vector<Vector3> sampled = play(false, sampledAll);
    std::vector<Vector3> passed = play(true, sampledMoving);
    world.SetPassStillAgents(true);
    ASSERT_EQ(passed.size(), sampled.size());
    // Compared as bytes, so even the sign of a zero counts. The message turns the index back into
    // its origin: 47 is step 47 / 20 = 2, agent 47 % 20 / 2 = 3, and odd, so a velocity.
    for (size_t i = 0; i < sampled.size(); ++i)
        ASSERT_TRUE(std::memcmp(&passed[i], &sampled[i], sizeof(Vector3)) == 0)
            << "step " << i / (2 * kAgents) << ", agent " << i % (2 * kAgents) / 2
            << (i % 2 ? " velocity" : " position");
    // Equal tracks alone would also come from a switch that does nothing, so the samples have to
    // fall below three quarters.
    EXPECT_LT(sampledMoving, sampledAll * 3 / 4) << "standing agents were sampled all the same";
    // The last step's block is the final 20 entries; two per agent puts agent 6's position at
    // offset 12. It started at (2, 0, 7).
    const size_t last = sampled.size() - 2 * kAgents;
    EXPECT_GT(Vector3::Distance(sampled[last + 2 * kWalker], {2, 0, 7}), 3.0f) << "the walkers walked";
}

// Read in binary so the bytes come back unchanged. A file that cannot be opened gives an empty
// string.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& file, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be read right after.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A world that finds a bake of the geometry starts from it rather than building (the proof: a bake that
// holds another mesh under this geometry's key is what comes out). A bake that is cut short, damaged or
// made for other geometry is reported with its reason, the mesh is built as without it, and the file
// is left as it was.
TEST_F(NavigationTest, AMatchingBakeIsReadAndABrokenOneReportedThenBuilt) {
    std::filesystem::path dir = testing_support::MakeTempDir("bumpa-navbake");
    ASSERT_FALSE(dir.empty());
    const NavigationSettings& settings = ProjectSettings::Current().navigation;
    NavMeshSource ground = NavigationWorld::Collect(level);
    std::vector<Vector3> levelMesh = NavMesh::Triangulation();
    NavMeshSource moved = ground;
    for (Vector3& v : moved.triangles) v.x += 3;
    // The key comes from the triangles, the walkable flags and the settings, so shifting the
    // triangles has to change it. With equal keys the trick below would prove nothing.
    uint64_t levelKey = NavMeshBake::Key(ground.triangles, ground.walkable, settings),
             movedKey = NavMeshBake::Key(moved.triangles, moved.walkable, settings);
    ASSERT_NE(levelKey, movedKey);

    // With this second argument a build also leaves its bake in the directory, which is where the
    // moved mesh's data is read from next.
    runtime->navigation().UseBakes({}, dir);
    ASSERT_TRUE(runtime->navigation().Build(moved));
    std::vector<Vector3> movedMesh = NavMesh::Triangulation();
    std::string error;
    auto movedData = NavMeshBake::Read(NavMeshBake::FileOf(dir, movedKey), movedKey, error);
    ASSERT_TRUE(movedData) << error;
    std::filesystem::path file = NavMeshBake::FileOf(dir, levelKey);
    // Written by the regular writer, so this file is valid in every respect; only the mesh inside
    // belongs to the moved level.
    ASSERT_TRUE(NavMeshBake::Write(file, levelKey, movedData->data(), int(movedData->size()), error))
        << error;
    const std::string good = ReadAll(file);

    auto buildFresh = [&] {
        // A new world has no earlier meshes to fall back on, so the result comes from the file or
        // from building. The triangles are fetched before `fresh` is destroyed on return.
        NavigationWorld fresh;  // nothing built in this process yet
        fresh.UseBakes(dir);
        EXPECT_TRUE(fresh.Build(ground));
        return NavMesh::Triangulation();
    };
    EXPECT_EQ(buildFresh(), movedMesh) << "read from the bake";
    EXPECT_FALSE(log.Contains(LogType::Warning, "bake")) << log.Dump();

    std::string flipped = good;
    // The xor changes a single bit and keeps the length, so the file cannot be rejected for being
    // cut short.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
    // A sound bake, but it carries the moved level's key and is about to be put under the file
    // name of the unmoved one.
    std::string otherKey = ReadAll(NavMeshBake::FileOf(dir, movedKey));
    // Each case pairs the bytes with the reason the warning must give. The format case swaps only
    // the byte at offset 8 and keeps the rest, so length and data are as in the good file.
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"empty", "", "not a navigation mesh bake"},
        {"cut in its header", good.substr(0, 20), "not a navigation mesh bake"},
        {"cut in its data", good.substr(0, good.size() - 7), "cut short"},
        {"one bit flipped", flipped, "checksum"},
        {"another format", good.substr(0, 8) + '\x09' + good.substr(9), "another format"},
        {"another geometry's bake", otherKey, "other geometry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, or a warning from the case before could satisfy the checks.
        log.Clear();
        WriteAll(file, c.bytes);
        // The level's own mesh, not the moved one: nothing of the rejected file may be used.
        EXPECT_EQ(buildFresh(), levelMesh) << "built as without a bake";
        EXPECT_TRUE(log.Contains(LogType::Warning, file.string())) << log.Dump();
        EXPECT_TRUE(log.Contains(LogType::Warning, c.why)) << log.Dump();
        EXPECT_EQ(ReadAll(file), c.bytes) << "the file is left alone";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
