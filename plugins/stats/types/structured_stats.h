#pragma once
// Structured stats: a collection or a model object kept in the stat store as JSON text. The stat follows
// its collection or model, keeps the new text in Current and marks itself dirty, so the periodic saver
// stores it. Through the store (BaseStat) they are read as a copy of the collection and written as text;
// the stat's own Get gives the live collection.
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "plugins/stats/types/typed_stats.h"
#include "plugins/utility/i_observable_model.h"
#include "plugins/utility/observable_dict.h"
#include "plugins/utility/observable_list.h"

namespace Orvane::Plugins::OrvStats::Models {

/// A stored or given text that does not hold the stat's structure.
class StatParseException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

/// Parses with `read`; every JSON failure becomes a StatParseException that quotes the reason.
template <class F>
auto ParseStructured(const std::string& text, F read) {
    try {
        return read(nlohmann::json::parse(text));
    } catch (const nlohmann::json::exception& e) {
        throw StatParseException(std::string("not a valid stored form: ") + e.what());
    }
}

}  // namespace detail

/// Shared by the list and the dictionary stat, which differ only in their collection and its parsing.
template <class Collection, class Derived>
class CollectionStat : public StringStat {
public:
    CollectionStat(const CollectionStat&) = delete;
    CollectionStat& operator=(const CollectionStat&) = delete;
    ~CollectionStat() override { _collection.Changed.Remove(this, &CollectionStat::OnCollectionChanged); }

    std::type_index GetStatType() const override { return typeid(Collection); }
    void ValidateWriteType(std::type_index type) const override {
        if (type != typeid(std::string)) throw InvalidCastException();
    }

    /// The live collection; InvalidCastException for any other U.
    template <class U>
    U& Get() {
        if constexpr (std::is_same_v<U, Collection>)
            return _collection;
        else
            throw InvalidCastException();
    }
    /// Replaces the contents by those of the text; false when it is the text already held. Throws
    /// InvalidCastException for a U other than text, StatParseException (nothing changed) for a bad text.
    template <class U>
    bool Set(const U& value) {
        if constexpr (std::is_convertible_v<const U&, std::string>)
            return SetText(std::string(value));
        else
            throw InvalidCastException();
    }

    /// Loading: takes the stored text. A text that does not parse throws StatParseException and leaves
    /// the stat as it was.
    void Reconstruct(const std::string& text) override {
        Collection parsed = Derived::Parse(text);
        Current = text;
        _collection = parsed;  // the live object stays, so earlier references keep following the stat
    }

protected:
    explicit CollectionStat(std::string current) : StringStat(std::move(current)) {
        if (!Current.empty()) _collection = Derived::Parse(Current);
        Current = _collection.ToJson().dump();
        _collection.Changed.Add(this, &CollectionStat::OnCollectionChanged);
    }

    void ReadValue(void* out) const override { *static_cast<Collection*>(out) = _collection; }
    bool WriteValue(const void* value) override { return SetText(*static_cast<const std::string*>(value)); }

private:
    void OnCollectionChanged() {
        // The text first: whoever the dirty mark wakes reads the new one.
        Current = _collection.ToJson().dump();
        SetIsDirty(true);
    }
    bool SetText(const std::string& text) {
        if (text == Current) return false;
        Collection parsed = Derived::Parse(text);
        Current = text;
        Derived::Refill(_collection, parsed);
        SetIsDirty(true);
        return true;
    }

    Collection _collection;
};

template <class T>
class ListStat final : public CollectionStat<::Plugins::Utility::ObservableList<T>, ListStat<T>> {
    using Base = CollectionStat<::Plugins::Utility::ObservableList<T>, ListStat<T>>;

public:
    using List = ::Plugins::Utility::ObservableList<T>;
    /// An empty text starts an empty list; a bare JSON array is accepted. Throws StatParseException.
    explicit ListStat(std::string current = {}) : Base(std::move(current)) {}

    static List Parse(const std::string& text) {
        std::string wrapped = text.find("_list") == std::string::npos ? "{\"_list\" : " + text + "}" : text;
        return detail::ParseStructured(wrapped, [](const nlohmann::json& j) { return List::FromJson(j); });
    }
    static void Refill(List& live, const List& parsed) {
        live.Clear();
        for (auto& x : parsed) live.Add(x);
    }
};

template <class TKey, class TValue>
class DictStat final
    : public CollectionStat<::Plugins::Utility::ObservableDict<TKey, TValue>, DictStat<TKey, TValue>> {
    using Base = CollectionStat<::Plugins::Utility::ObservableDict<TKey, TValue>, DictStat<TKey, TValue>>;

public:
    using Dict = ::Plugins::Utility::ObservableDict<TKey, TValue>;
    /// An empty text starts an empty dictionary. Throws StatParseException.
    explicit DictStat(std::string current = {}) : Base(std::move(current)) {}

    static Dict Parse(const std::string& text) {
        return detail::ParseStructured(text, [](const nlohmann::json& j) { return Dict::FromJson(j); });
    }
    static void Refill(Dict& live, const Dict& parsed) {
        live.Clear();
        for (auto& kv : parsed) live.Add(kv.first, kv.second);
    }
};

/// A model object (T derives from IObservableModel and has nlohmann to_json/from_json) kept as the JSON
/// object of its fields.
template <class T>
class ObjectStat final : public StringStat {
    static_assert(std::is_base_of_v<::Plugins::Utility::IObservableModel, T>);

public:
    /// An empty text starts a default model. Throws StatParseException.
    explicit ObjectStat(std::string current = {}) : StringStat(std::move(current)) {
        SetObjectModel(Current.empty() ? std::make_shared<T>() : Parse(Current));
    }
    ObjectStat(const ObjectStat&) = delete;
    ObjectStat& operator=(const ObjectStat&) = delete;
    ~ObjectStat() override { SetObjectModel(nullptr); }

    const std::shared_ptr<T>& ObjectModel() const { return _objectModel; }
    void SetObjectModel(std::shared_ptr<T> model) {
        if (_objectModel) _objectModel->PropertyChanged.Remove(this, &ObjectStat::OnPropertyChanged);
        _objectModel = std::move(model);
        if (_objectModel) _objectModel->PropertyChanged.Add(this, &ObjectStat::OnPropertyChanged);
    }

    std::type_index GetStatType() const override { return typeid(::Plugins::Utility::IObservableModel); }
    void ValidateReadType(std::type_index type) const override {
        if (type != typeid(std::shared_ptr<T>)) throw InvalidCastException();
    }
    void ValidateWriteType(std::type_index type) const override {
        if (type != typeid(std::string)) throw InvalidCastException(CastMessage(type));
    }

    /// The live model; InvalidCastException for any other U.
    template <class U>
    U& Get() {
        if constexpr (std::is_same_v<U, T>)
            return *_objectModel;
        else
            throw InvalidCastException();
    }
    /// A model object (std::shared_ptr<T>) or its JSON text; false when it equals what is held.
    template <class U>
    bool Set(const U& value) {
        if constexpr (std::is_same_v<U, std::shared_ptr<T>>)
            return SerializeObject(value);
        else if constexpr (std::is_convertible_v<const U&, std::string>)
            return ParseString(std::string(value));
        else
            throw InvalidCastException(CastMessage(typeid(U)));
    }

    void Reconstruct(const std::string& text) override {
        std::shared_ptr<T> model = text.empty() ? std::make_shared<T>() : Parse(text);
        Current = text;
        SetObjectModel(std::move(model));
    }

    static std::shared_ptr<T> Parse(const std::string& text) {
        return detail::ParseStructured(text, [](const nlohmann::json& j) {
            auto model = std::make_shared<T>();
            from_json(j, *model);
            return model;
        });
    }
    static std::string Serialize(const T& model) {
        nlohmann::json j;
        to_json(j, model);
        return j.dump();
    }

protected:
    void ReadValue(void* out) const override { *static_cast<std::shared_ptr<T>*>(out) = _objectModel; }
    bool WriteValue(const void* value) override {
        return ParseString(*static_cast<const std::string*>(value));
    }

private:
    static std::string CastMessage(std::type_index from) {
        return "Cannot cast value of type " + StatTypeName(from) + " to type " + StatTypeName(typeid(T));
    }
    void OnPropertyChanged() {
        Current = Serialize(*_objectModel);
        SetIsDirty(true);
    }
    bool SerializeObject(const std::shared_ptr<T>& value) {
        if (!value) throw std::invalid_argument("A model object is required.");
        std::string text = Serialize(*value);
        if (value == _objectModel || (_objectModel && text == Serialize(*_objectModel))) return false;
        Current = std::move(text);
        SetObjectModel(value);
        SetIsDirty(true);
        return true;
    }
    bool ParseString(const std::string& text) {
        if (text == Current) return false;
        std::shared_ptr<T> model = Parse(text);
        Current = text;
        SetObjectModel(std::move(model));
        SetIsDirty(true);
        return true;
    }

    std::shared_ptr<T> _objectModel;
};

}  // namespace Orvane::Plugins::OrvStats::Models
