#pragma once
// A dictionary that raises Changed on every change and passes on the changes of the model values it
// holds. Its JSON form is {"_keys": [...], "_values": [...]}, the two arrays in the same order and both
// left out when it is empty.
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "plugins/utility/i_observable_model.h"

namespace Plugins::Utility {

template <class TKey, class TValue>
class ObservableDict {
public:
    using Pair = std::pair<TKey, TValue>;

    ObservableDict() = default;
    /// Copies the pairs and follows their models; raises nothing. Handlers are not copied.
    ObservableDict(const ObservableDict& other) {
        for (auto& [k, v] : other._dict) Insert(k, v);
    }
    ObservableDict& operator=(const ObservableDict& other) {
        if (this != &other) {
            std::map<TKey, TValue> keep = other._dict;
            UnsubscribeAll();
            _dict.clear();
            for (auto& [k, v] : keep) Insert(k, v);
        }
        return *this;
    }
    ~ObservableDict() { UnsubscribeAll(); }

    engine::Event<> Changed;

    /// Throws std::invalid_argument when the key is already there.
    void Add(const TKey& key, TValue value) {
        if (_dict.count(key))
            throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                        nlohmann::json(key).dump());
        Insert(key, std::move(value));
        Changed.Raise();
    }
    void Add(const Pair& pair) { Add(pair.first, pair.second); }
    bool Remove(const TKey& key) {
        auto it = _dict.find(key);
        if (it == _dict.end()) return false;
        Unsubscribe(it->second);
        _dict.erase(it);
        Changed.Raise();
        return true;
    }
    /// Not supported.
    bool Remove(const Pair&) { throw std::logic_error("The method or operation is not implemented."); }
    /// Not supported.
    void CopyTo(std::vector<Pair>&, int) const {
        throw std::logic_error("The method or operation is not implemented.");
    }
    bool ContainsKey(const TKey& key) const { return _dict.count(key) != 0; }
    bool TryGetValue(const TKey& key, TValue& value) const {
        auto it = _dict.find(key);
        if (it == _dict.end()) return false;
        value = it->second;
        return true;
    }
    /// Throws std::out_of_range for a missing key. Valid until the dictionary changes.
    const TValue& operator[](const TKey& key) const {
        auto it = _dict.find(key);
        if (it == _dict.end()) throw std::out_of_range("The given key was not present in the dictionary.");
        return it->second;
    }
    /// The indexer's set: adds or replaces, raises Changed and watches the new value instead of the old.
    void Set(const TKey& key, TValue value) {
        if (auto it = _dict.find(key); it != _dict.end()) {
            // A replaced model must never call back into a dictionary that may be gone.
            Unsubscribe(it->second);
            _dict.erase(it);
        }
        Insert(key, std::move(value));
        Changed.Raise();
    }
    void Clear() {
        UnsubscribeAll();
        _dict.clear();
        Changed.Raise();
    }
    bool Contains(const Pair& pair) const {
        auto it = _dict.find(pair.first);
        return it != _dict.end() && it->second == pair.second;
    }
    std::vector<TKey> Keys() const {
        std::vector<TKey> out;
        for (auto& kv : _dict) out.push_back(kv.first);
        return out;
    }
    std::vector<TValue> Values() const {
        std::vector<TValue> out;
        for (auto& kv : _dict) out.push_back(kv.second);
        return out;
    }
    int Count() const { return static_cast<int>(_dict.size()); }
    bool IsReadOnly() const { return false; }
    auto begin() const { return _dict.begin(); }
    auto end() const { return _dict.end(); }

    /// Fills the two stored arrays from the map; both stay absent for an empty map.
    void OnBeforeSerialize() {
        _keys.reset();
        _values.reset();
        if (_dict.empty()) return;
        _keys.emplace();
        _values.emplace();
        for (auto& [k, v] : _dict) {
            _keys->push_back(k);
            _values->push_back(v);
        }
    }
    /// Rebuilds the map from the stored arrays when both are there: a missing value is the default one,
    /// a later duplicate key wins. The arrays are dropped in every case.
    void OnAfterDeserialize() {
        if (_keys && _values) {
            for (auto& [k, v] : _dict) Unsubscribe(v);
            _dict.clear();
            for (size_t i = 0; i < _keys->size(); ++i) {
                TValue v = i < _values->size() ? (*_values)[i] : TValue{};
                if (auto it = _dict.find((*_keys)[i]); it != _dict.end()) {
                    Unsubscribe(it->second);
                    _dict.erase(it);
                }
                Insert((*_keys)[i], std::move(v));
            }
        }
        _keys.reset();
        _values.reset();
    }

    nlohmann::json ToJson() {
        OnBeforeSerialize();
        nlohmann::json j = nlohmann::json::object();
        if (_keys) {
            nlohmann::json keys = nlohmann::json::array(), values = nlohmann::json::array();
            for (auto& k : *_keys) keys.push_back(k);
            for (auto& v : *_values) values.push_back(detail::ToJson(v));
            j["_keys"] = std::move(keys);
            j["_values"] = std::move(values);
        }
        _keys.reset();
        _values.reset();
        return j;
    }
    /// Throws nlohmann::json::exception when `j` is no object of two arrays of TKey and TValue.
    static ObservableDict FromJson(const nlohmann::json& j) {
        ObservableDict out;
        if (!j.is_object()) throw nlohmann::json::type_error::create(302, "expected an object", &j);
        if (auto k = j.find("_keys"); k != j.end()) out._keys = k->template get<std::vector<TKey>>();
        if (auto v = j.find("_values"); v != j.end()) {
            out._values.emplace();
            for (auto& x : *v) out._values->push_back(detail::FromJson<TValue>(x));
        }
        out.OnAfterDeserialize();
        return out;
    }

private:
    void RaiseChanged() { Changed.Raise(); }
    void Insert(const TKey& key, TValue value) {
        if (IObservableModel* m = detail::ModelOf(value))
            m->PropertyChanged.Add(this, &ObservableDict::RaiseChanged);
        _dict.emplace(key, std::move(value));
    }
    void Unsubscribe(const TValue& value) {
        if (IObservableModel* m = detail::ModelOf(value))
            m->PropertyChanged.Remove(this, &ObservableDict::RaiseChanged);
    }
    void UnsubscribeAll() {
        for (auto& [k, v] : _dict) Unsubscribe(v);
    }

    std::map<TKey, TValue> _dict;
    std::optional<std::vector<TKey>> _keys;
    std::optional<std::vector<TValue>> _values;
};

}  // namespace Plugins::Utility
