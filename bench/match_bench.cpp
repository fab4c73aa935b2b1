// One frame of a match in play, without drawing: the real game scene (panels, input, camera, the level
// loop) playing a shipped level — the first of the list, or the stress level of 100 enemies and 500
// items — with a finger dragging the stick round a circle through the engine's event system. Measured
// from two seconds into the match: the enemies' detection volumes are awake, items are being eaten and
// respawned, enemies search, walk their agents and jump.
#include <benchmark/benchmark.h>

#include <string>

#include "alloc_counter.h"
#include "game/characters/match_controller.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/level_objects/spawn_controller.h"
#include "match_world.h"

namespace {

using Game::Scripts::LevelObjects::SpawnController;

void MatchFrame(benchmark::State& state, const std::string& levelName) {
    bench::MatchWorld world(levelName, 2.0f);
    if (!world.MatchRunning()) {
        state.SkipWithError(("the match of " + levelName + " is not running").c_str());
        return;
    }
    auto* match = world.Level()->MatchController();
    double enemiesBefore = static_cast<double>(match->ActiveEnemies().size());
    uint64_t before = bench::AllocCount();
    for (auto _ : state) world.Frame();
    state.counters["allocs"] =
        static_cast<double>(bench::AllocCount() - before) / static_cast<double>(state.iterations());
    int items = 0;
    if (SpawnController* spawner = SpawnController::Instance())
        for (auto& p : spawner->InteractablesSpawnPoints()) items += p.HasItem;
    state.counters["items"] = items;
    state.counters["enemies_at_start"] = enemiesBefore;
    state.counters["enemies_at_end"] = static_cast<double>(match->ActiveEnemies().size());
    state.counters["match_running"] = world.MatchRunning() ? 1 : 0;
}

void BM_MatchFrame_Default(benchmark::State& state) {
    MatchFrame(state, "Meadow");
}
void BM_MatchFrame_Stress(benchmark::State& state) {
    MatchFrame(state, "Stress");
}
// A fixed stretch of play, so every run measures the same part of the match: 20 s of the first level,
// 10 s of the stress level.
BENCHMARK(BM_MatchFrame_Default)
    ->Name("BM_MatchFrame/default")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1200);
BENCHMARK(BM_MatchFrame_Stress)->Name("BM_MatchFrame/stress")->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
