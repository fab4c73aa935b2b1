// One save of 10 changed values: one SQLite transaction in WAL mode with full sync.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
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

// The frames the last checkpoint copied into the database, as any reader of the WAL index sees them.
uint32_t Backfilled(const std::filesystem::path& shm) {
    std::ifstream in(shm, std::ios::binary);
    uint32_t backfill = 0;
    in.seekg(96);  // nBackfill: the first field after the two copies of the index header
    in.read(reinterpret_cast<char*>(&backfill), sizeof backfill);
    return in ? backfill : 0;
}

// 10,000 saves at a brisk game's pace (one every 2 ms, a 20 ms checkpoint delay): the WAL must stay
// bounded and the checkpoints must copy it into the database while the store is open.
void BM_PrefsWalStaysBounded(benchmark::State& state) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "bumpa-prefs-wal-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::filesystem::path dir = tmpl;
    std::filesystem::path file = dir / "prefs.db";
    uintmax_t maxWal = 0;
    uint32_t maxBackfill = 0;
    int failed = 0;
    for (auto _ : state) {
        engine::PreferenceStore store(file, std::chrono::milliseconds(20));
        for (int i = 0; i < 10000; ++i) {
            store.SetInt("PlayerLevel", i);
            store.SetString("settings", std::string(300, static_cast<char>('a' + i % 26)));
            if (!store.Save()) ++failed;
            std::error_code ec;
            maxWal = std::max(maxWal, std::filesystem::file_size(file.string() + "-wal", ec));
            if (i % 50 == 0) maxBackfill = std::max(maxBackfill, Backfilled(file.string() + "-shm"));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        state.counters["checkpoints"] = store.CheckpointsDone();
    }
    state.counters["max_wal_kb"] = static_cast<double>(maxWal) / 1024.0;
    state.counters["max_backfill"] = maxBackfill;
    state.counters["failed_saves"] = failed;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsWalStaysBounded)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
