// The engine's event raise and template instantiation.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "game/game_components.h"

namespace {

// A listener whose handler is one addition, so the timing is mostly that of the raise.
class Counter : public engine::Component {
public:
    BUMPA_COMPONENT(Counter)
    int total = 0;
    void OnValue(int v) { total += v; }
};

// Three member handlers of live components, raised with a value: the allocs counter must stay 0.
void BM_EventRaise(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    {
        // The inner scope ends the runtime before the console is switched back on, which keeps the
        // log output of its teardown quiet.
        engine::Runtime runtime;
        engine::Event<int> ev;
        Counter* counters[3];
        for (auto*& c : counters) {
            c = engine::GameObject::Create("listener")->AddComponent<Counter>();
            ev.Add(c, &Counter::OnValue);
        }
        // This raise comes before the count is read, so anything allocated only on the first raise
        // stays out of the figure.
        ev.Raise(1);
        uint64_t before = bench::AllocCount();
        for (auto _ : state) ev.Raise(1);
        // Allocations per iteration: 5 over 1,000 raises would show as 0.005, so even a rare one
        // is visible.
        state.counters["allocs"] =
            static_cast<double>(bench::AllocCount() - before) / static_cast<double>(state.iterations());
        benchmark::DoNotOptimize(counters[0]->total);
    }
    engine::Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_EventRaise);

// One copy of the enemy character's template (with its body and parts), destroyed again at frame end.
void BM_Instantiate(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    {
        engine::Runtime runtime;
        Game::Scripts::RegisterGameComponents();
        engine::GameObject* original = engine::Resources::Load("Characters/Enemy");
        if (!original) {
            state.SkipWithError("no enemy template");
            return;
        }
        int objects = 0;
        for (auto _ : state) {
            engine::GameObject* copy = engine::Instantiate(*original);
            // Counted through the Transform of each object in the copy. The search runs inside the
            // timed loop, so its cost is part of the result.
            objects = int(copy->GetComponentsInChildren<engine::Transform>(true).size());
            engine::Destroy(copy);
            // Ends the frame, which is when the destroyed copy goes; without it copies would pile
            // up from one iteration to the next.
            runtime.Step(0.0f);
        }
        state.counters["objects"] = objects;
    }
    engine::Log::SetConsoleEnabled(true);
}
BENCHMARK(BM_Instantiate)->Unit(benchmark::kMicrosecond);

}  // namespace
