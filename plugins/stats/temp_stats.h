/*
 * Forwards typed reads, writes and bound queries to the one table given to Initialize, with the
 * checks done by detail::Table and the stats themselves. Until Initialize has run, these calls
 * throw std::logic_error.
 */
#pragma once
// The same typed interface as PlayerStats over a table that is never stored.
#include <string_view>

#include "framework/utils/kes_log.h"
#include "plugins/stats/stat_access.h"

namespace Plugins::OrvStats {

class TempStats {
public:
    using StatTable = Orvane::Plugins::OrvStats::Models::StatTable;

    // Keeps only the address, so the table must outlive its use here; a second call switches to
    // another table.
    static void Initialize(StatTable& stats) { _stats = &stats; }

    template <class T>
    static T Get(std::string_view statKey) {
        return detail::Table(_stats, "TempStats").At(statKey).Get<T>();
    }
    template <class T>
    static T GetMin(std::string_view statKey) {
        return detail::Bound<T>(detail::Table(_stats, "TempStats"), statKey, false);
    }
    template <class T>
    static T GetMax(std::string_view statKey) {
        return detail::Bound<T>(detail::Table(_stats, "TempStats"), statKey, true);
    }
    template <class T>
    static void Set(std::string_view statKey, T value) {
        detail::Table(_stats, "TempStats").At(statKey).Set<T>(std::move(value));
    }
    // Without this overload a literal such as "abc" would deduce T as const char*, which a string
    // stat's type check refuses. The value must not be null.
    static void Set(std::string_view statKey, const char* value) { Set<std::string>(statKey, value); }

    static KestroLog::KesLog& Log() {
        static KestroLog::KesLog log("", KestroLog::DebugLevels::Info);
        return log;
    }

private:
    static inline StatTable* _stats = nullptr;
};

}  // namespace Plugins::OrvStats
