#pragma once
// The typed operations shared by PlayerStats and TempStats: look a stat up by key and read, write or
// bound it as T.
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <typeinfo>

#include "plugins/stats/types/stat_table.h"
#include "plugins/stats/types/typed_stats.h"

namespace Plugins::OrvStats::detail {

using Orvane::Plugins::OrvStats::Models::StatTable;

inline StatTable& Table(StatTable* stats, const char* store) {
    if (!stats) throw std::logic_error(std::string(store) + " is used before Initialize");
    return *stats;
}

template <class T>
T Bound(StatTable& stats, std::string_view key, bool max) {
    using namespace Orvane::Plugins::OrvStats::Models;
    auto& stat = stats.At(key);
    auto pick = [&](auto* s) -> T {
        if (!s) throw InvalidCastException();
        return max ? s->Max : s->Min;
    };
    if constexpr (std::is_same_v<T, int32_t>)
        return pick(dynamic_cast<IntStat*>(&stat));
    else if constexpr (std::is_same_v<T, float>)
        return pick(dynamic_cast<FloatStat*>(&stat));
    else if constexpr (std::is_same_v<T, int64_t>)
        return pick(dynamic_cast<LongStat*>(&stat));
    else
        throw CustomStatException(StatTypeName(typeid(T)));
}

}  // namespace Plugins::OrvStats::detail
