// One frame of a match in play, without drawing: a shipped level (the first of the list, or the stress
// level of 100 enemies and 500 items) with its items placed and respawning, its match running.
#include <benchmark/benchmark.h>

#include <string>

#include "alloc_counter.h"
#include "engine/app/runtime.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/flow/match_controller.h"
#include "game/game_components.h"
#include "game/level_objects/spawn_controller.h"

namespace {

using Game::Scripts::Behaviours::BumpaLevelBehaviour;
using Game::Scripts::LevelObjects::SpawnController;

constexpr float kFrame = 1.0f / 60.0f;

void MatchFrame(benchmark::State& state, const std::string& levelName) {
    engine::Log::SetConsoleEnabled(false);
    engine::Random::Seed(7);
    {
        engine::Runtime runtime;
        Game::Scripts::RegisterGameComponents();
        auto* spawner = engine::GameObject::Create("GameManagers")->AddComponent<SpawnController>();
        auto* original = engine::Resources::Load<BumpaLevelBehaviour>("Levels/Level_" + levelName);
        if (!original) {
            state.SkipWithError(("no level " + levelName).c_str());
            return;
        }
        auto* level = engine::Instantiate(*original);
        level->Initialize([] {});
        spawner->Begin(level);
        level->MatchController()->StartMatch();
        for (int i = 0; i < 600; ++i) runtime.Step(kFrame);  // ten seconds in: respawns have begun

        uint64_t before = bench::AllocCount();
        for (auto _ : state) runtime.Step(kFrame);
        state.counters["allocs"] =
            static_cast<double>(bench::AllocCount() - before) / static_cast<double>(state.iterations());
        int items = 0;
        for (auto& p : spawner->InteractablesSpawnPoints()) items += p.HasItem;
        state.counters["items"] = items;
        state.counters["enemies"] = static_cast<double>(level->MatchController()->Enemies().size());
    }
    engine::Log::SetConsoleEnabled(true);
}

void BM_MatchFrame_Default(benchmark::State& state) {
    MatchFrame(state, "Meadow");
}
void BM_MatchFrame_Stress(benchmark::State& state) {
    MatchFrame(state, "Stress");
}
BENCHMARK(BM_MatchFrame_Default)->Name("BM_MatchFrame/default")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchFrame_Stress)->Name("BM_MatchFrame/stress")->Unit(benchmark::kMillisecond);

}  // namespace
