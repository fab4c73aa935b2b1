// One frame of many running float tweens (OutQuad, long enough never to finish), ours against tweeny.
// Both write every value through a callback into the same kind of array, so the work per tween matches.
#include <benchmark/benchmark.h>
#include <tweeny/tweeny.h>

#include <vector>

#include "alloc_counter.h"
#include "engine/tween/tween_manager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kDuration = 1e6f;  // seconds: the tweens run for the whole benchmark

void ReportAllocs(benchmark::State& state, uint64_t before, int count) {
    state.counters["allocs"] =
        static_cast<double>(bench::AllocCount() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void BM_TweenFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::TweenManager tweens;
    std::vector<float> values(count);
    for (float& v : values)
        tweens.To([p = &v] { return *p; }, [p = &v](float x) { *p = x; }, 1.0f, kDuration)
            .SetEase(engine::Ease::OutQuad);
    tweens.Update(kFrame, kFrame);  // the first frame reads the start values
    uint64_t before = bench::AllocCount();
    for (auto _ : state) {
        tweens.Update(kFrame, kFrame);
        benchmark::DoNotOptimize(values.data());
    }
    ReportAllocs(state, before, count);
    if (tweens.ActiveCount() != count) state.SkipWithError("tweens finished during the benchmark");
}
BENCHMARK(BM_TweenFrame)->Arg(1000)->Arg(10000)->Arg(64000)->Unit(benchmark::kMicrosecond);

void BM_TweenyFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<float> values(count);
    std::vector<tweeny::tween<float>> tweens;
    tweens.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto t = tweeny::from(0.0f).to(1.0f).during(60000).via(tweeny::easing::quadraticOut);
        t.onStep([p = &values[i]](float x) {
            *p = x;
            return false;
        });
        tweens.push_back(std::move(t));
    }
    // tweeny counts durations in 16-bit steps; stepping by progress gives it the same long tween.
    const float progress = kFrame / kDuration;
    uint64_t before = bench::AllocCount();
    for (auto _ : state) {
        for (auto& t : tweens) t.step(progress);
        benchmark::DoNotOptimize(values.data());
    }
    ReportAllocs(state, before, count);
}
BENCHMARK(BM_TweenyFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Killing the tweens of one target among 64k alive (a thousand targets of 64 tweens each); the target
// gets its tweens back outside the timing so the count stays the same.
void BM_KillTweensOfTarget(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    constexpr int kPerTarget = 64;
    engine::TweenManager tweens;
    std::vector<float> values(count);
    auto start = [&](int target) {
        for (int k = 0; k < kPerTarget; ++k) {
            float* p = &values[static_cast<size_t>(target * kPerTarget + k)];
            tweens.To([p] { return *p; }, [p](float x) { *p = x; }, 1.0f, kDuration).SetTarget(p - k);
        }
    };
    const int targets = count / kPerTarget;
    for (int t = 0; t < targets; ++t) start(t);
    tweens.Update(kFrame, kFrame);
    int target = 0;
    for (auto _ : state) {
        int killed = tweens.Kill(&values[static_cast<size_t>(target * kPerTarget)]);
        benchmark::DoNotOptimize(killed);
        state.PauseTiming();
        tweens.Update(kFrame, kFrame);
        start(target);
        target = (target + 1) % targets;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KillTweensOfTarget)->Arg(10000)->Arg(64000)->Unit(benchmark::kMicrosecond);

}  // namespace
