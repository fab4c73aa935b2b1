/*
 * Adds a callback to the runtime's AfterRoutines that, as asked, raises the player's coins and
 * level and at random frames forces and reports a save. The raises come first, so a report shows
 * the numbers just set. With neither option on, nothing is installed.
 */
#include "app/crash_probe.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <random>

#include "engine/prefs/preferences.h"
#include "engine/runtime/runtime.h"
#include "game/data/player_data.h"
#include "plugins/stats/player_stats.h"

namespace app {

void InstallCrashProbe(engine::Runtime& runtime, const CrashProbeOptions& options) {
    if (!options.reportSaves && !options.churnStats) return;
    // Its own generator: the game's stays as --seed makes it.
    auto random = std::make_shared<std::mt19937_64>(options.seed);
    runtime.AfterRoutines.Add([&runtime, options, random] {
        if (!Plugins::OrvStats::PlayerStats::IsInitialized()) return;
        auto& data = Game::Scripts::Models::PlayerData::Instance();
        constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
        if (options.churnStats) {
            int32_t coins = data.CurrencyAmount();
            // Adds 1 to 5 coins, or goes straight to the maximum when within 10 of it, so the sum
            // cannot overflow.
            data.SetCurrencyAmount(coins < kMax - 10 ? coins + 1 + static_cast<int32_t>((*random)() % 5)
                                                     : kMax);
            if ((*random)() % 8 == 0 && data.PlayerLevel() < kMax)
                data.SetPlayerLevel(data.PlayerLevel() + 1);
        }
        if (options.reportSaves && (*random)() % 20 == 0) {
            runtime.SetPaused(true);
            runtime.SetPaused(false);
            if (!engine::Preferences::Store().HasUnsavedChanges()) {
                std::printf("saved PlayerLevel=%d CurrencyAmount=%d\n", data.PlayerLevel(),
                            data.CurrencyAmount());
                // Text still buffered would be lost if the process were killed after the save.
                std::fflush(stdout);
            }
        }
    });
}

}  // namespace app
