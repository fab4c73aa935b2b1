#pragma once
// The typed stats. Numeric stats and dates keep inclusive bounds and clamp on Set; no constructor
// clamps its starting value.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "plugins/stats/types/base_stat.h"
#include "plugins/stats/types/date_time.h"

namespace Orvane::Plugins::OrvStats::Models {

/// A stat whose value type is V and whose value is kept in `Current`.
template <class V>
class ValueStat : public BaseStat {
public:
    std::type_index GetStatType() const override { return typeid(V); }

protected:
    void ReadValue(void* out) const override { *static_cast<V*>(out) = CurrentValue(); }
    virtual V CurrentValue() const = 0;
};

class BoolStat final : public ValueStat<bool> {
public:
    explicit BoolStat(bool current) : Current(current) {}
    bool Current;

protected:
    bool CurrentValue() const override { return Current; }
    bool WriteValue(const void* value) override {
        bool v = *static_cast<const bool*>(value);
        if (v == Current) return false;
        Current = v;
        return MarkChanged();
    }
};

template <class V>
class BoundedStat : public ValueStat<V> {
public:
    BoundedStat(V min, V max, V current) : Min(min), Max(max), Current(current) {}
    BoundedStat(V min, V max) : BoundedStat(min, max, min) {}
    V Min, Max, Current;

protected:
    V CurrentValue() const override { return Current; }
    bool WriteValue(const void* value) override {
        V v = *static_cast<const V*>(value);
        if (v < Min) v = Min;
        if (v > Max) v = Max;
        bool changed;
        if constexpr (std::is_floating_point_v<V>)
            changed = std::fabs(v - Current) >= std::numeric_limits<V>::denorm_min();
        else
            changed = v != Current;
        if (!changed) return false;
        Current = v;
        return this->MarkChanged();
    }
};

class IntStat final : public BoundedStat<int32_t> {
public:
    using BoundedStat::BoundedStat;
};
class LongStat final : public BoundedStat<int64_t> {
public:
    using BoundedStat::BoundedStat;
};
class FloatStat final : public BoundedStat<float> {
public:
    using BoundedStat::BoundedStat;
};

/// Bounds and value are tick counts; Get and Set speak DateTime.
class DateStat final : public ValueStat<DateTime> {
public:
    explicit DateStat(DateTime current) : Current(current.Ticks) {}
    DateStat() : Current(Min) {}
    int64_t Min = DateTime::kMinTicks;
    int64_t Max = DateTime::kMaxTicks;
    int64_t Current;

protected:
    DateTime CurrentValue() const override { return DateTime{Current}; }
    bool WriteValue(const void* value) override {
        int64_t ticks = static_cast<const DateTime*>(value)->Ticks;
        if (ticks < Min) ticks = Min;
        if (ticks > Max) ticks = Max;
        if (ticks == Current) return false;
        Current = ticks;
        return MarkChanged();
    }
};

/// Text. Structured stats derive from it, report their own value type and rebuild themselves from the
/// stored text in Reconstruct.
class StringStat : public BaseStat {
public:
    explicit StringStat(std::string current) : Current(std::move(current)) {}
    std::string Current;

    std::type_index GetStatType() const override { return typeid(std::string); }
    virtual void Reconstruct(const std::string& /*value*/) {}

protected:
    void ReadValue(void* out) const override { *static_cast<std::string*>(out) = Current; }
    bool WriteValue(const void* value) override {
        const auto& v = *static_cast<const std::string*>(value);
        if (v == Current) return false;
        Current = v;
        return MarkChanged();
    }
};

}  // namespace Orvane::Plugins::OrvStats::Models
