// Scene queries, the jump prediction and the physics step on a shipped level with a match's worth of
// items and characters on it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/resources/resources.h"
#include "engine/runtime/engine_components.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "game/characters/trajectory_builder.h"
#include "game/game_components.h"

namespace {

using engine::GameObject;
using engine::Vector3;

// The capsule's centre is at half its height of 1.6, so the object's position is at the feet. The
// detector is a child and follows the character when it moves, with a trigger of radius 3 that
// adds overlaps to track. The kinematic body leaves movement to the transform.
GameObject* Character(Vector3 at) {
    GameObject* o = GameObject::Create("Character");
    o->SetLayer(engine::LayerMask::NameToLayer("Character"));
    o->transform().SetPosition(at);
    auto* capsule = o->AddComponent<engine::CapsuleCollider>();
    capsule->SetRadius(0.35f);
    capsule->SetHeight(1.6f);
    capsule->SetCenter({0, 0.8f, 0});
    o->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    GameObject* detector = GameObject::Create("Detector", &o->transform());
    detector->SetLayer(engine::LayerMask::NameToLayer("Detector"));
    auto* sphere = detector->AddComponent<engine::SphereCollider>();
    sphere->SetRadius(3);
    sphere->SetIsTrigger(true);
    return o;
}

// Radius and centre height are both 0.4, so the sphere rests on its object's position. It has no
// Rigidbody of its own; BM_PhysicsStep adds one where items must move.
GameObject* Item(Vector3 at) {
    GameObject* o = GameObject::Create("Item");
    o->SetLayer(engine::LayerMask::NameToLayer("Interactable"));
    o->transform().SetPosition(at);
    auto* sphere = o->AddComponent<engine::SphereCollider>();
    sphere->SetRadius(0.4f);
    sphere->SetCenter({0, 0.4f, 0});
    sphere->SetIsTrigger(true);
    return o;
}

// The square root spreads the points evenly over the disc's area; a plain random radius would
// crowd them at the centre. With radius 6, a draw of 0.25 gives 3, and the circle of radius 3 does
// hold a quarter of the area.
Vector3 OnPlatform(float radius) {
    float a = engine::Random::Range(0.0f, 6.2831853f),
          r = std::sqrt(engine::Random::Range(0.0f, 1.0f)) * radius;
    return {std::cos(a) * r, 0, std::sin(a) * r};
}

// The first level with 50 items and 8 characters, stepped into its steady state.
struct MatchScene {
    // Declared first, so it exists before the constructor body creates objects in it. The pointers
    // in characters are not owned here.
    engine::Runtime runtime;
    std::vector<GameObject*> characters;
    MatchScene() {
        engine::Log::SetConsoleEnabled(false);
        // Seeded before the first placement, so each benchmark that builds this scene starts from
        // the same layout.
        engine::Random::Seed(7);
        engine::RegisterEngineComponents();
        Game::Scripts::RegisterGameComponents();
        if (GameObject* level = engine::Resources::Load("Levels/Level_Meadow")) engine::Instantiate(*level);
        for (int i = 0; i < 50; ++i) Item(OnPlatform(6.5f));
        for (int i = 0; i < 8; ++i) characters.push_back(Character(OnPlatform(5)));
        // Ten steps of 0.02 s, 0.2 s in all, keep start-up work out of the timed loops.
        for (int i = 0; i < 10; ++i) runtime.Step(0.02f);
    }
    ~MatchScene() { engine::Log::SetConsoleEnabled(true); }
};

struct Probe {
    Vector3 origin, direction;
};
// Draws the queries before timing, so random numbers cost nothing in the loop. They start 0.5 up
// and lean down slightly: over the 10 units the casts use, a ray falls about 0.5 and ends near
// ground height.
std::vector<Probe> Probes() {
    std::vector<Probe> out;
    for (int i = 0; i < 64; ++i) {
        Vector3 o = OnPlatform(6) + Vector3(0, 0.5f, 0);
        float a = engine::Random::Range(0.0f, 6.2831853f);
        out.push_back({o, Vector3(std::cos(a), -0.05f, std::sin(a)).Normalized()});
    }
    return out;
}

void BM_Raycast(benchmark::State& state) {
    MatchScene scene;
    auto probes = Probes();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        // Cycles through the 64 probes, so iteration 65 asks the first one again and the result
        // averages over many directions.
        const Probe& p = probes[i++ % probes.size()];
        engine::RaycastHit hit;
        hits += engine::Physics::Raycast(p.origin, p.direction, hit, 10) ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    // Tells how much of the work ended in a hit: 48 hits in 64 queries give 75. A shift here means
    // the timings compare different work.
    state.counters["hit%"] = 100.0 * double(hits) / double(state.iterations());
}
BENCHMARK(BM_Raycast);

void BM_SphereCast(benchmark::State& state) {
    MatchScene scene;
    auto probes = Probes();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Probe& p = probes[i++ % probes.size()];
        engine::RaycastHit hit;
        // The same kind of probes as the raycast, swept with a radius of 0.3, so the two timings
        // show what the thickness costs.
        hits += engine::Physics::SphereCast(p.origin, 0.3f, p.direction, hit, 10) ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit%"] = 100.0 * double(hits) / double(state.iterations());
}
BENCHMARK(BM_SphereCast);

// One free forward jump of a character, as the player predicts it before allowing the jump.
void BM_Trajectory(benchmark::State& state) {
    MatchScene scene;
    // The mask leaves out Character, Detector and Interactable, the layers of the bodies that
    // MatchScene adds.
    Game::Scripts::Characters::TrajectoryBuilder builder(engine::LayerMask::GetMask("Default", "Barrier"));
    engine::Transform& girl = scene.characters.front()->transform();
    size_t points = 0;
    for (auto _ : state) {
        // Starts 0.1 above the feet. Forward plus up, normalised, points 45 degrees upward for an
        // upright character. The character never moves here, so each iteration predicts the same
        // jump.
        auto tr = builder.CreateTrajectory(girl.Position() + Vector3(0, 0.1f, 0),
                                           (girl.Forward() + Vector3(0, 1, 0)).Normalized(), 350);
        points += tr.Path.size();
        benchmark::DoNotOptimize(tr);
    }
    state.counters["points"] = double(points) / double(state.iterations());
}
BENCHMARK(BM_Trajectory)->Unit(benchmark::kMicrosecond);

// One fixed step with N moving bodies: kinematic capsules and trigger spheres, half of each.
void BM_PhysicsStep(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    engine::Random::Seed(3);
    {
        engine::Runtime runtime;
        // Keeps the density equal for each N: the square has sides of 4 * sqrt(N), so 16 square
        // units a body. For 100 bodies the extent is 20 and the area 1,600. With a fixed square,
        // larger runs would also be more crowded.
        float extent = 2.0f * std::sqrt(float(state.range(0)));
        std::vector<GameObject*> movers;
        for (int64_t i = 0; i < state.range(0); ++i) {
            Vector3 at(engine::Random::Range(-extent, extent), 0, engine::Random::Range(-extent, extent));
            movers.push_back(i % 2 ? Character(at) : Item(at));
            // Even indices are items, which come without a body, while a Character already brings
            // its own.
            if (i % 2 == 0) movers.back()->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        }
        for (int i = 0; i < 10; ++i) runtime.Step(0.02f);
        int frame = 0;
        for (auto _ : state) {
            ++frame;
            for (size_t i = 0; i < movers.size(); ++i) {
                // The heading turns 0.05 radians a frame and each move is 0.05 long, so a body
                // circles with a radius of about 1 and is back after some 126 frames. It therefore
                // stays near its start however many iterations run. Adding the index gives
                // neighbours different headings.
                float a = float(frame + int(i)) * 0.05f;
                movers[i]->transform().Translate({std::cos(a) * 0.05f, 0, std::sin(a) * 0.05f});
            }
            runtime.Step(0.02f);
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    engine::Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_PhysicsStep)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// One path across the first level, edge to edge around its bushes.
void BM_NavPath(benchmark::State& state) {
    MatchScene scene;
    engine::NavMeshPath path;
    size_t corners = 0;
    for (auto _ : state) {
        // The end points are fixed and the path object is reused, so each iteration repeats one
        // query.
        engine::NavMesh::CalculatePath({-6.5f, 0, -1}, {6.5f, 0, 1.5f}, engine::NavMesh::AllAreas, path);
        corners += path.corners.size();
    }
    state.counters["corners"] = double(corners) / double(state.iterations());
}
BENCHMARK(BM_NavPath)->Unit(benchmark::kMicrosecond);

// One frame of the crowd with N agents walking to random points of the first level.
void BM_CrowdUpdate(benchmark::State& state) {
    MatchScene scene;
    std::vector<engine::NavMeshAgent*> agents;
    for (int64_t i = 0; i < state.range(0); ++i) {
        GameObject* o = GameObject::Create("Agent");
        o->transform().SetPosition(OnPlatform(6));
        agents.push_back(o->AddComponent<engine::NavMeshAgent>());
    }
    // Only navigation is updated in the loop, not the whole runtime, so physics and the other
    // components stay out of the timing.
    auto& nav = scene.runtime.navigation();
    int frame = 0;
    for (auto _ : state) {
        // New targets come every 120 updates, 2 s of walking, and first at frame 0, so no agent
        // idles at the start. The requests fall inside the timed loop and their cost is spread
        // over the iterations.
        if (frame++ % 120 == 0)
            for (auto* a : agents) a->SetDestination(OnPlatform(6));
        nav.Update(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CrowdUpdate)->Arg(4)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
