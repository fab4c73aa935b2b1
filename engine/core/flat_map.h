#pragma once
// A map kept as one sorted list of (key, value) pairs: lookups by binary search, iteration in key order.
// Unlike std::map it does not allocate a node per entry; once the list has grown to the most entries
// held at once, adding and removing allocate nothing. Inserting and erasing move the entries behind, so
// it suits maps of up to some thousands of small entries, and iterators are invalidated by both.
#include <algorithm>
#include <utility>
#include <vector>

namespace engine {

template <class Key, class Value>
class FlatMap {
public:
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    iterator find(const Key& key) {
        auto at = LowerBound(key);
        return at != items_.end() && at->first == key ? at : items_.end();
    }
    const_iterator find(const Key& key) const {
        auto at = std::lower_bound(items_.begin(), items_.end(), key,
                                   [](const value_type& e, const Key& k) { return e.first < k; });
        return at != items_.end() && at->first == key ? at : items_.end();
    }
    size_t count(const Key& key) const { return find(key) != items_.end() ? 1 : 0; }

    /// The value of `key`, added (value-initialised) when missing.
    Value& operator[](const Key& key) {
        auto at = LowerBound(key);
        if (at == items_.end() || !(at->first == key)) at = items_.insert(at, value_type{key, Value{}});
        return at->second;
    }
    iterator erase(iterator at) { return items_.erase(at); }
    size_t erase(const Key& key) {
        auto at = find(key);
        if (at == items_.end()) return 0;
        items_.erase(at);
        return 1;
    }
    /// Drops the entries for which `pred(entry)` holds.
    template <class Pred>
    void erase_if(Pred pred) {
        std::erase_if(items_, pred);
    }
    void clear() { items_.clear(); }

private:
    iterator LowerBound(const Key& key) {
        return std::lower_bound(items_.begin(), items_.end(), key,
                                [](const value_type& e, const Key& k) { return e.first < k; });
    }

    std::vector<value_type> items_;
};

}  // namespace engine
