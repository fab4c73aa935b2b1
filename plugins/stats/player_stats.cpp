/*
 * Copies stat values between the stat table and the preference store, picking the store's accessor
 * by each stat's run-time value type. Initialize sets the shared _stats pointer first, since
 * loading and saving both go through it, then hands each key to PopulateFromPreferences or
 * SaveToPreferences. Later changes reach the store through the dirty flags, which SaveDirtyStats
 * reads and clears. Loading and saving must agree on the stored form: a bool is an int, a DateTime
 * its 64-bit tick count, a structured stat its text.
 */
#include "plugins/stats/player_stats.h"

#include <fmt/format.h>
#include <clocale>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "framework/routines/coroutine_controller.h"
#include "plugins/stats/types/structured_stats.h"

namespace Plugins::OrvStats {

using namespace Orvane::Plugins::OrvStats::Models;
using engine::Preferences;

namespace {

// A structured stat keeps its text in a StringStat but reports a value type of its own.
bool IsStructured(const BaseStat& stat) {
    // The cast alone would also match a plain string stat, so the value type has to differ from
    // std::string as well.
    return dynamic_cast<const StringStat*>(&stat) && stat.GetStatType() != typeid(std::string);
}

// The store's type that holds a stat of this value type.
engine::PrefType StoredType(const BaseStat& stat) {
    std::type_index type = stat.GetStatType();
    if (IsStructured(stat) || type == typeid(std::string)) return engine::PrefType::String;
    if (type == typeid(float)) return engine::PrefType::Float;
    if (type == typeid(int64_t) || type == typeid(DateTime)) return engine::PrefType::Int64;
    // Both int32_t and bool end here, because SaveToPreferences writes both with SetInt. These
    // answers must match its setters, or PopulateFromPreferences would turn down a value saved by
    // this code.
    return engine::PrefType::Int;
}

std::string CultureName() {
    const char* name = std::setlocale(LC_ALL, nullptr);
    return name ? name : "";
}

}  // namespace

KestroLog::KesLog& PlayerStats::Log() {
    static KestroLog::KesLog log("PlayerStats", KestroLog::DebugLevels::Info);
    return log;
}

void PlayerStats::Initialize(StatTable& stats) {
    _stats = &stats;
    for (int i = 0; i < stats.Count(); ++i) {
        // The key is copied because PopulateFromPreferences may replace the table entry it was
        // read from.
        const std::string key = stats.EntryAt(i).first;
        // Presence decides, not the value: a stored 0 is loaded over a default of 100, while a
        // missing key gets the 100 written.
        if (Preferences::HasKey(key))
            PopulateFromPreferences(key);
        else
            SaveToPreferences(key, stats.At(key).GetStatType());
    }
    // The defaults of a fresh install are a save point of their own.
    Preferences::Save();
    KestroCoroutine::CoroutineController::StartCoroutine(SavePlayerStatsCoroutine(kSaveInterval));
}

// A DateTime has no branch here; its caller reads the int64_t ticks and builds the date itself.
template <class T>
T PlayerStats::LoadValueFromPreferences(std::string_view statKey) {
    if constexpr (std::is_same_v<T, int32_t>)
        return Preferences::GetInt(statKey);
    else if constexpr (std::is_same_v<T, float>)
        return Preferences::GetFloat(statKey);
    else if constexpr (std::is_same_v<T, std::string>)
        return Preferences::GetString(statKey);
    else if constexpr (std::is_same_v<T, bool>)
        return Preferences::GetInt(statKey) != 0;
    else if constexpr (std::is_same_v<T, int64_t>)
        return Preferences::GetInt64(statKey);
    else
        throw InvalidCastException();
}

void PlayerStats::PopulateFromPreferences(const std::string& statKey) {
    // Shared ownership keeps the old stat, and the references to it taken below, valid while
    // Replace puts another object in its place.
    const std::shared_ptr<BaseStat> old = _stats->Shared(statKey);
    const std::type_index type = old->GetStatType();
    const char* step = "PopulateFromPreferences";
    engine::PrefType stored{};
    if (Preferences::Store().TryGetType(statKey, stored) && stored != StoredType(*old)) {
        // Read as the store's getters would (0 or empty) it would differ from a missing value; like a
        // damaged text, the stat keeps its default and the stored value stays until a new one is saved.
        engine::Log::Warning("PlayerStats: the stored value of the stat " + statKey +
                             " has another type than the stat; its default value is used");
        return;
    }
    // Returning the result of this void lambda logs the value and ends the method in one
    // statement. lowerKey changes only the wording, and fmt::runtime is needed because the format
    // string is chosen at run time.
    auto loaded = [&](const auto& value, bool lowerKey) {
        Log().Debug(fmt::format(fmt::runtime(lowerKey ? "Value {} with key {} Loaded"
                                                      : "Value {} with Key {} Loaded"),
                                value, statKey),
                    step);
    };

    if (type == typeid(DateTime)) {
        int64_t ticks = LoadValueFromPreferences<int64_t>(statKey);
        std::string text;
        // Formatting doubles as the range check. Stored ticks of -1 lie below kMinTicks, so the
        // stat keeps its default and only a warning is logged.
        if (!DateTime{ticks}.TryFormat(text)) return WarnNoDate(statKey);
        Log().Debug("Populating " + statKey + StatTypeName(type));
        _stats->Replace(statKey, std::make_shared<DateStat>(DateTime{ticks}));
        return loaded(text, true);
    }
    Log().Debug("Populating " + statKey + StatTypeName(type));
    if (IsStructured(*old)) {
        std::string text = LoadValueFromPreferences<std::string>(statKey);
        try {
            // A structured stat is filled in place, since its exact class is not known here and no
            // new object could be built. IsStructured has already proved that the static_cast
            // holds.
            static_cast<StringStat&>(*old).Reconstruct(text);
        } catch (const StatParseException& e) {
            // The stat keeps its default and is not dirty, so the stored text stays as it is until a new
            // value is saved: nothing is lost to a reading fault.
            engine::Log::Error("PlayerStats: the stored value of the stat " + statKey +
                               " could not be read (" + e.what() + "); its default value is used");
            return;
        }
        return loaded(text, false);
    }
    if (type == typeid(int32_t)) {
        // Only the current value is stored; the bounds come from the default stat, so changed
        // limits in the table apply to existing saves too.
        auto& s = dynamic_cast<IntStat&>(*old);
        auto v = LoadValueFromPreferences<int32_t>(statKey);
        _stats->Replace(statKey, std::make_shared<IntStat>(s.Min, s.Max, v));
        return loaded(v, false);
    }
    if (type == typeid(float)) {
        auto& s = dynamic_cast<FloatStat&>(*old);
        auto v = LoadValueFromPreferences<float>(statKey);
        _stats->Replace(statKey, std::make_shared<FloatStat>(s.Min, s.Max, v));
        return loaded(v, false);
    }
    if (type == typeid(std::string)) {
        auto v = LoadValueFromPreferences<std::string>(statKey);
        _stats->Replace(statKey, std::make_shared<StringStat>(v));
        return loaded(v, false);
    }
    if (type == typeid(bool)) {
        auto v = LoadValueFromPreferences<bool>(statKey);
        _stats->Replace(statKey, std::make_shared<BoolStat>(v));
        return loaded(v, false);
    }
    if (type == typeid(int64_t)) {
        auto& s = dynamic_cast<LongStat&>(*old);
        auto v = LoadValueFromPreferences<int64_t>(statKey);
        _stats->Replace(statKey, std::make_shared<LongStat>(s.Min, s.Max, v));
        return loaded(v, true);
    }
    // A value type without a branch above ends here. Nothing catches the exception in Initialize,
    // so neither its commit nor the periodic saver would follow.
    throw InvalidCastException("Wrong Type " + StatTypeName(type) + " in default player data dictionary ");
}

// Writes one value but neither commits the store nor clears the dirty flag; both are left to the
// callers. The type must be the stat's own, or the typed Get throws.
void PlayerStats::SaveToPreferences(const std::string& statKey, std::type_index type) {
    const char* step = "SaveToPreferences";
    auto saved = [&](const auto& value) {
        Log().Debug(fmt::format("Value {} with Key {} Saved", value, statKey), step);
    };
    BaseStat& stat = _stats->At(statKey);
    if (IsStructured(stat)) {
        Preferences::SetString(statKey, static_cast<StringStat&>(stat).Current);
        return;
    }
    if (type == typeid(int32_t)) {
        auto v = stat.Get<int32_t>();
        Preferences::SetInt(statKey, v);
        return saved(v);
    }
    if (type == typeid(float)) {
        auto v = stat.Get<float>();
        Preferences::SetFloat(statKey, v);
        return saved(v);
    }
    if (type == typeid(std::string)) {
        auto v = stat.Get<std::string>();
        Preferences::SetString(statKey, v);
        return saved(v);
    }
    if (type == typeid(bool)) {
        auto v = stat.Get<bool>();
        Preferences::SetInt(statKey, v ? 1 : 0);
        return saved(v);
    }
    if (type == typeid(int64_t)) {
        auto v = stat.Get<int64_t>();
        Preferences::SetInt64(statKey, v);
        return saved(v);
    }
    if (stat.GetStatType() == typeid(DateTime)) {
        DateTime v = stat.Get<DateTime>();
        // The ticks are written before the text is tried, so a failed format changes only the log
        // line, not what is stored.
        Preferences::SetInt64(statKey, v.Ticks);
        std::string text;
        if (!v.TryFormat(text)) return WarnNoDate(statKey);
        return saved(text);
    }
    throw InvalidCastException();
}

void PlayerStats::WarnNoDate(const std::string& statKey) {
    Log().Warning(statKey +
                  " can not be represented as string with current language info. Culture: " + CultureName());
}

void PlayerStats::SaveDirtyStats() {
    StatTable& stats = detail::Table(_stats, "PlayerStats");
    bool wrote = false;
    for (int i = 0; i < stats.Count(); ++i) {
        const auto& [key, stat] = stats.EntryAt(i);
        if (!stat->IsDirty()) continue;
        std::type_index type = stat->GetStatType();
        SaveToPreferences(key, type);
        // Cleared only after the write, so a stat whose save throws stays dirty for the next save
        // point. Writing false raises no Changed event.
        stat->SetIsDirty(false);
        wrote = true;
        Log().Debug(" " + key + " stat saved as " + StatTypeName(type), "SaveTimerCoroutine");
    }
    if (wrote) Preferences::Save();
}

engine::Routine PlayerStats::SavePlayerStatsCoroutine(float waitTime) {
    for (;;) {
        // Saving comes before the wait, so the first pass does not have to sit out a full
        // interval.
        SaveDirtyStats();
        co_yield engine::WaitForSecondsRealtime{waitTime};
    }
}

}  // namespace Plugins::OrvStats
