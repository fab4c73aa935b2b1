// One frame step with N running routines, each waiting a random time of game time.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"

namespace {

// Each started Loop is a separate endless coroutine on the one component, so the number of
// routines grows without adding objects or components to the frame.
class Ticker : public engine::Component {
public:
    BUMPA_COMPONENT(Ticker)
    engine::Routine Loop() {
        for (;;) co_yield engine::WaitForSeconds{engine::Random::Range(0.1f, 2.0f)};
    }
};

void BM_RoutineFrame(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    // A fixed seed makes the drawn waits repeat, so runs stay comparable.
    engine::Random::Seed(42);
    {
        engine::Runtime runtime;
        auto* ticker = engine::GameObject::Create("ticker")->AddComponent<Ticker>();
        for (int64_t i = 0; i < state.range(0); ++i) ticker->StartRoutine(ticker->Loop());
        // 120 steps of 1/60 s make 2 s, the longest wait drawn, so first waits are over before
        // allocations are counted.
        for (int i = 0; i < 120; ++i) runtime.Step(1.0f / 60.0f);  // past start-up into the steady state
        uint64_t before = bench::AllocCount();
        for (auto _ : state) runtime.Step(1.0f / 60.0f);
        state.counters["allocs"] =
            static_cast<double>(bench::AllocCount() - before) / static_cast<double>(state.iterations());
        // Counts waiting routines per frame, not resumed ones.
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    engine::Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_RoutineFrame)->Arg(1000)->Arg(10000);

}  // namespace
