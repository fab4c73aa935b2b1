#pragma once
// A list that raises Changed on every change and passes on the changes of the models it holds. Its JSON
// form is {"_list": [...]} with the elements in order.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugins/utility/i_observable_model.h"

namespace Plugins::Utility {

template <class T>
class ObservableList {
public:
    ObservableList() = default;
    /// Copies the elements and follows their models; raises nothing. Handlers are not copied.
    ObservableList(const ObservableList& newList) { AppendAll(newList); }
    ObservableList& operator=(const ObservableList& other) {
        if (this != &other) {
            std::vector<T> keep = other._list;  // `other` may hold the same models
            UnsubscribeAll();
            _list.clear();
            for (auto& x : keep) Append(std::move(x));
        }
        return *this;
    }
    ~ObservableList() { UnsubscribeAll(); }

    engine::Event<> Changed;

    void Add(T item) {
        Append(std::move(item));
        Changed.Raise();
    }
    bool Remove(const T& item) {
        auto it = std::find(_list.begin(), _list.end(), item);
        if (it == _list.end()) return false;
        T removed = std::move(*it);
        _list.erase(it);
        Changed.Raise();
        Unsubscribe(removed);
        return true;
    }
    /// Throws std::out_of_range for a bad index.
    void RemoveAt(int index) {
        CheckIndex(index);
        // Unwatched here too: a removed model must never call back into a list that may be gone.
        Unsubscribe(_list[size_t(index)]);
        _list.erase(_list.begin() + index);
        Changed.Raise();
    }
    /// Throws std::out_of_range for a bad index. Valid until the list changes.
    const T& operator[](int index) const {
        CheckIndex(index);
        return _list[size_t(index)];
    }
    /// The indexer's set: raises Changed and watches the new element instead of the old one.
    void Set(int index, T value) {
        CheckIndex(index);
        Unsubscribe(_list[size_t(index)]);
        Subscribe(value);
        _list[size_t(index)] = std::move(value);
        Changed.Raise();
    }
    void Clear() {
        for (size_t i = _list.size(); i-- > 0;) {
            Unsubscribe(_list[i]);
            _list.erase(_list.begin() + i);
        }
        Changed.Raise();
    }
    bool Contains(const T& item) const { return std::find(_list.begin(), _list.end(), item) != _list.end(); }
    void CopyTo(std::vector<T>& array, int arrayIndex) const {
        if (arrayIndex < 0) throw std::out_of_range("arrayIndex");
        if (array.size() < size_t(arrayIndex) + _list.size()) array.resize(size_t(arrayIndex) + _list.size());
        std::copy(_list.begin(), _list.end(), array.begin() + arrayIndex);
    }
    int Count() const { return static_cast<int>(_list.size()); }
    bool IsReadOnly() const { return false; }
    auto begin() const { return _list.begin(); }
    auto end() const { return _list.end(); }

    nlohmann::json ToJson() const {
        nlohmann::json items = nlohmann::json::array();
        for (auto& x : _list) items.push_back(detail::ToJson(x));
        return {{"_list", std::move(items)}};
    }
    /// Throws nlohmann::json::exception when `j` is no {"_list": [...]} of T.
    static ObservableList FromJson(const nlohmann::json& j) {
        ObservableList out;
        for (auto& x : j.at("_list")) out.Append(detail::FromJson<T>(x));
        return out;
    }

private:
    void RaiseChanged() { Changed.Raise(); }
    void Subscribe(const T& item) {
        if (IObservableModel* m = detail::ModelOf(item))
            m->PropertyChanged.Add(this, &ObservableList::RaiseChanged);
    }
    void Append(T item) {
        Subscribe(item);
        _list.push_back(std::move(item));
    }
    void AppendAll(const ObservableList& other) {
        for (auto& x : other._list) Append(x);
    }
    void Unsubscribe(const T& item) {
        if (IObservableModel* m = detail::ModelOf(item))
            m->PropertyChanged.Remove(this, &ObservableList::RaiseChanged);
    }
    void UnsubscribeAll() {
        for (auto& x : _list) Unsubscribe(x);
    }
    void CheckIndex(int index) const {
        if (index < 0 || size_t(index) >= _list.size())
            throw std::out_of_range(
                "Index was out of range. Must be non-negative and less than the size of the "
                "collection.");
    }

    std::vector<T> _list;
};

}  // namespace Plugins::Utility
