#pragma once
// The persistent stat store: a static facade over the game's stat table and the engine's preference
// store. Initialize loads what the preference store holds and writes the defaults of the rest; changed
// stats are written at the save points: every 15 s of real time, and whenever SaveDirtyStats is called
// (the game calls it on pause and on quit). Each save point commits the preference store, so a crash
// loses only what changed after the last one. Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/routines/routine.h"
#include "framework/utils/kes_log.h"
#include "plugins/stats/stat_access.h"

namespace Plugins::OrvStats {

class PlayerStats {
public:
    using StatTable = Orvane::Plugins::OrvStats::Models::StatTable;
    static constexpr float kSaveInterval = 15.0f;

    /// Adopts `stats` (the caller's table itself; loading replaces its entries), loads or writes every
    /// stat in table order, and starts the periodic saver. Handlers on stats must be attached after it.
    static void Initialize(StatTable& stats);
    static bool IsInitialized() { return _stats != nullptr; }
    static bool HasStat(std::string_view statKey) { return _stats && _stats->ContainsKey(statKey); }

    /// Throws std::out_of_range for an unknown key, InvalidCastException when T is not the stat's type.
    template <class T>
    static T Get(std::string_view statKey) {
        return detail::Table(_stats, "PlayerStats").At(statKey).Get<T>();
    }
    /// The bound of an IntStat (int32_t), FloatStat (float) or LongStat (int64_t); InvalidCastException
    /// for another stat class, CustomStatException for another T.
    template <class T>
    static T GetMin(std::string_view statKey) {
        return detail::Bound<T>(detail::Table(_stats, "PlayerStats"), statKey, false);
    }
    template <class T>
    static T GetMax(std::string_view statKey) {
        return detail::Bound<T>(detail::Table(_stats, "PlayerStats"), statKey, true);
    }
    template <class T>
    static void Set(std::string_view statKey, T value) {
        detail::Table(_stats, "PlayerStats").At(statKey).Set<T>(std::move(value));
    }
    static void Set(std::string_view statKey, const char* value) { Set<std::string>(statKey, value); }

    /// Writes every dirty stat, in table order, and commits the preference store.
    static void SaveDirtyStats();

    static KestroLog::KesLog& Log();

private:
    static void PopulateFromPreferences(const std::string& statKey);
    template <class T>
    static T LoadValueFromPreferences(std::string_view statKey);
    static void SaveToPreferences(const std::string& statKey, std::type_index type);
    static engine::Routine SavePlayerStatsCoroutine(float waitTime);
    static void WarnNoDate(const std::string& statKey);

    static inline StatTable* _stats = nullptr;
};

}  // namespace Plugins::OrvStats
