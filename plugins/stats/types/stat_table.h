#pragma once
// The table of stats handed to a stat store: keys in insertion order (the order of loading and saving),
// looked up by key. Entries are shared: a store replaces entries of the caller's table in place.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "plugins/stats/types/base_stat.h"

namespace Orvane::Plugins::OrvStats::Models {

class StatTable {
public:
    using Entry = std::pair<std::string, std::shared_ptr<BaseStat>>;

    StatTable() = default;
    StatTable(std::initializer_list<Entry> entries) {
        for (auto& e : entries) Add(e.first, e.second);
    }

    /// Throws std::invalid_argument when the key is already there.
    void Add(std::string key, std::shared_ptr<BaseStat> stat) {
        if (index_.count(key))
            throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
        index_.emplace(key, entries_.size());
        entries_.emplace_back(std::move(key), std::move(stat));
    }
    bool ContainsKey(std::string_view key) const { return index_.count(std::string(key)) != 0; }
    /// Throws std::out_of_range for a key the table does not hold. Valid until the entry is replaced.
    BaseStat& At(std::string_view key) const { return *entries_[IndexOf(key)].second; }
    const std::shared_ptr<BaseStat>& Shared(std::string_view key) const {
        return entries_[IndexOf(key)].second;
    }
    /// Puts a new stat object in the key's place (same position).
    void Replace(std::string_view key, std::shared_ptr<BaseStat> stat) {
        entries_[IndexOf(key)].second = std::move(stat);
    }

    int Count() const { return static_cast<int>(entries_.size()); }
    const Entry& EntryAt(int position) const { return entries_.at(position); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    size_t IndexOf(std::string_view key) const {
        auto it = index_.find(std::string(key));
        if (it == index_.end())
            throw std::out_of_range("The given key '" + std::string(key) +
                                    "' was not present in the dictionary.");
        return it->second;
    }

    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace Orvane::Plugins::OrvStats::Models
