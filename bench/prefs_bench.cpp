// One save of 10 changed values: one SQLite transaction in WAL mode with full sync.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "engine/core/log.h"
#include "engine/core/temp_dir.h"
#include "engine/prefs/preference_store.h"

namespace {

void BM_PrefsSave(benchmark::State& state) {
    const int changed = static_cast<int>(state.range(0));
    std::filesystem::path dir = engine::MakeTempDir("bumpa-prefs-bench");
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        engine::PreferenceStore store(dir / "prefs.db");
        std::vector<std::string> keys;
        for (int i = 0; i < changed; ++i) keys.push_back("key" + std::to_string(i));
        // A store of realistic size: the changed keys among others that stay as they are.
        for (int i = 0; i < 100; ++i) store.SetInt("other" + std::to_string(i), i);
        store.Save();

        uint64_t allocs = 0;
        int round = 0;
        for (auto _ : state) {
            state.PauseTiming();
            ++round;
            for (int i = 0; i < changed; ++i) {
                if (i % 2 == 0)
                    store.SetInt(keys[i], round + i);
                else
                    store.SetFloat(keys[i], static_cast<float>(round) * 0.5f + static_cast<float>(i));
            }
            uint64_t before = bench::AllocCount();
            state.ResumeTiming();
            bool ok = store.Save();
            benchmark::DoNotOptimize(ok);
            allocs += bench::AllocCount() - before;
        }
        state.counters["allocs"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsSave)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
