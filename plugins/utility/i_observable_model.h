#pragma once
// A model object whose changes can be followed: it raises PropertyChanged when one of its values changes.
// Collections and stats hold models through std::shared_ptr, so the model (and its event) keeps its
// address while they watch it.
#include <memory>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "engine/core/event.h"

namespace Plugins::Utility {

class IObservableModel {
public:
    IObservableModel() = default;
    IObservableModel(const IObservableModel&) = delete;
    IObservableModel& operator=(const IObservableModel&) = delete;
    virtual ~IObservableModel() = default;

    engine::Event<> PropertyChanged;
};

namespace detail {

template <class T>
struct SharedModel : std::false_type {};
template <class M>
struct SharedModel<std::shared_ptr<M>> : std::bool_constant<std::is_base_of_v<IObservableModel, M>> {};

/// The model inside an element, or null when the element is no model.
template <class T>
IObservableModel* ModelOf(const T& value) {
    if constexpr (SharedModel<T>::value)
        return value.get();
    else
        return nullptr;
}

/// An element as JSON; a model is written as its own object (null for none).
template <class T>
nlohmann::json ToJson(const T& value) {
    if constexpr (SharedModel<T>::value) {
        if (!value) return nullptr;
        nlohmann::json j;
        to_json(j, *value);
        return j;
    } else {
        return value;
    }
}

/// Throws nlohmann::json::exception when the JSON does not fit T.
template <class T>
T FromJson(const nlohmann::json& j) {
    if constexpr (SharedModel<T>::value) {
        using M = typename T::element_type;
        if (j.is_null()) return nullptr;
        auto model = std::make_shared<M>();
        from_json(j, *model);
        return model;
    } else {
        return j.get<T>();
    }
}

}  // namespace detail
}  // namespace Plugins::Utility
