/*
 * Wraps a std::map and converts it to and from a key list and a value list that are meant to exist
 * only during storing or loading. ToJson and a writing Configure fill the lists from the map, hand
 * them on and drop them. FromJson and a reading Configure fill them from the stored form and let
 * OnAfterDeserialize rebuild the map. Derived classes decide through SetValue and GetValue how a
 * value is held in storage.
 */
#pragma once
// A key-value map that the engine's serializer can store: around serialization the live map is
// mirrored into two parallel arrays, stored as {"m_keys": [...], "m_values": [...]}.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "engine/scene/archive.h"

namespace KestroUtils::SerializableDictionary {

class SerializableDictionaryBase {
public:
    virtual ~SerializableDictionaryBase() = default;
};

// TValueStorage is the stored form of a value and may differ from TValue. It needs a default
// constructor, since the value list is sized before it is filled.
template <class TKey, class TValue, class TValueStorage>
class SerializableDictionaryBaseT : public SerializableDictionaryBase {
public:
    using Map = std::map<TKey, TValue>;

    // Inserts a default value for a missing key, so a mere lookup belongs in TryGetValue or At.
    TValue& operator[](const TKey& key) { return m_dict[key]; }
    /// Throws std::out_of_range for a missing key.
    const TValue& At(const TKey& key) const { return m_dict.at(key); }
    /// False (and nothing changes) when the key is already there.
    bool Add(const TKey& key, TValue value) { return m_dict.emplace(key, std::move(value)).second; }
    bool ContainsKey(const TKey& key) const { return m_dict.count(key) != 0; }
    bool Contains(const std::pair<const TKey, TValue>& item) const {
        auto it = m_dict.find(item.first);
        return it != m_dict.end() && it->second == item.second;
    }
    bool Remove(const TKey& key) { return m_dict.erase(key) != 0; }
    // Leaves value untouched when the key is missing.
    bool TryGetValue(const TKey& key, TValue& value) const {
        auto it = m_dict.find(key);
        if (it == m_dict.end()) return false;
        value = it->second;
        return true;
    }
    void Clear() { m_dict.clear(); }
    int Count() const { return static_cast<int>(m_dict.size()); }
    // Keys and Values both follow the map's key order, so equal indices belong together as long as
    // the map does not change between the calls.
    std::vector<TKey> Keys() const {
        std::vector<TKey> out;
        for (auto& [k, v] : m_dict) out.push_back(k);
        return out;
    }
    std::vector<TValue> Values() const {
        std::vector<TValue> out;
        for (auto& [k, v] : m_dict) out.push_back(v);
        return out;
    }
    // Overwrites from index on and grows the array only when needed: three entries at index 2 turn
    // a length of 4 into 5.
    void CopyTo(std::vector<std::pair<TKey, TValue>>& array, size_t index) const {
        if (array.size() < index + m_dict.size()) array.resize(index + m_dict.size());
        for (auto& kv : m_dict) array[index++] = kv;
    }
    auto begin() { return m_dict.begin(); }
    auto end() { return m_dict.end(); }
    auto begin() const { return m_dict.begin(); }
    auto end() const { return m_dict.end(); }
    const Map& Dictionary() const { return m_dict; }

    /// Fills the two arrays from the map.
    void OnBeforeSerialize() {
        m_keys.emplace();
        m_values.emplace(m_dict.size());
        size_t i = 0;
        for (auto& [k, v] : m_dict) {
            m_keys->push_back(k);
            SetValue(*m_values, i++, v);
        }
    }
    /// Rebuilds the map from the arrays when both are there with the same length, then drops them.
    void OnAfterDeserialize() {
        // Lists that are missing or differ in length leave the map alone and stay where they are;
        // the caller has to drop them.
        if (m_keys && m_values && m_keys->size() == m_values->size()) {
            m_dict.clear();
            // With a repeated key the later value wins: keys [a, a] with values [1, 2] give a = 2.
            for (size_t i = 0; i < m_keys->size(); ++i) m_dict[(*m_keys)[i]] = GetValue(*m_values, i);
            m_keys.reset();
            m_values.reset();
        }
    }

    nlohmann::json ToJson() {
        OnBeforeSerialize();
        nlohmann::json j = {{"m_keys", *m_keys}, {"m_values", *m_values}};
        m_keys.reset();
        m_values.reset();
        return j;
    }
    /// Reads the stored form; malformed data leaves the map as it was and returns false.
    bool FromJson(const nlohmann::json& j) {
        // Leftover lists must go first, or an old one could pair up with a newly read one.
        m_keys.reset();
        m_values.reset();
        try {
            if (j.is_object()) {
                if (auto k = j.find("m_keys"); k != j.end() && k->is_array()) m_keys = k->get<std::vector<TKey>>();
                if (auto v = j.find("m_values"); v != j.end() && v->is_array())
                    m_values = v->get<std::vector<TValueStorage>>();
            }
        } catch (const nlohmann::json::exception&) {
            m_keys.reset();
            m_values.reset();
            return false;
        }
        // Worked out before the rebuild, which drops the lists when it succeeds. Two empty arrays
        // are usable too and empty the map.
        bool usable = m_keys && m_values && m_keys->size() == m_values->size();
        OnAfterDeserialize();
        m_keys.reset();
        m_values.reset();
        return usable;
    }

    /// Configured tables on scene objects use the same stored form.
    void Configure(engine::Archive& a) {
        if (a.IsReading()) {
            m_keys.reset();
            m_values.reset();
            std::vector<TKey> keys;
            std::vector<TValueStorage> values;
            // Tells an absent list from an empty one: absent leaves the map as it was, while two
            // empty lists clear it.
            bool hasKeys = a.Has("m_keys"), hasValues = a.Has("m_values");
            a.Field("m_keys", keys).Field("m_values", values);
            if (hasKeys) m_keys = std::move(keys);
            if (hasValues) m_values = std::move(values);
            OnAfterDeserialize();
        } else {
            OnBeforeSerialize();
            a.Field("m_keys", *m_keys).Field("m_values", *m_values);
            m_keys.reset();
            m_values.reset();
        }
    }

    // True after a reading Configure that found only one list or two of different lengths.
    bool HasStoredArrays() const { return m_keys.has_value() || m_values.has_value(); }

protected:
    // Slot i already exists when this is called, so an override assigns to it and does not append.
    virtual void SetValue(std::vector<TValueStorage>& storage, size_t i, const TValue& value) = 0;
    virtual TValue GetValue(const std::vector<TValueStorage>& storage, size_t i) = 0;

    Map m_dict;
    std::optional<std::vector<TKey>> m_keys;
    std::optional<std::vector<TValueStorage>> m_values;
};

// The plain case, where a value is stored in its own type and copied unchanged both ways.
template <class TKey, class TValue>
class SerializableDictionary : public SerializableDictionaryBaseT<TKey, TValue, TValue> {
protected:
    void SetValue(std::vector<TValue>& storage, size_t i, const TValue& value) override { storage[i] = value; }
    TValue GetValue(const std::vector<TValue>& storage, size_t i) override { return storage[i]; }
};

}  // namespace KestroUtils::SerializableDictionary
