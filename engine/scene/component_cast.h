#pragma once
// Asking a component whether it is a T, as GetComponent and its kin do many times a step. A failed
// dynamic_cast compares type names along the class chain (a strcmp for each class), so every miss of a
// lookup costs as much as a hit. The answer depends only on the component's class and T, so it is kept
// per T in a few slots keyed by the class's type_info, and a repeated question is a load and a compare.
// The answers are facts about classes, true for the whole process: nothing ever needs resetting.
// The scene is touched by one thread only.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "engine/scene/component.h"

namespace engine {

namespace component_cast_detail {

struct Answer {
    const std::type_info* type = nullptr;
    // Where the T sits from the start of the Component part; kNotA when the class is not a T.
    std::ptrdiff_t offset = 0;
};
inline constexpr std::ptrdiff_t kNotA = PTRDIFF_MIN;
inline constexpr size_t kSlots = 64;  // a power of two; more classes than slots only cost recomputing
template <class T>
inline Answer answers[kSlots];

inline size_t SlotOf(const std::type_info* type) {
    auto bits = reinterpret_cast<uintptr_t>(type);
    return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 58) & (kSlots - 1);
}

}  // namespace component_cast_detail

/// `dynamic_cast<T*>(c)` for a component, remembered per class.
template <class T>
T* ComponentCast(Component* c) {
    using namespace component_cast_detail;
    if constexpr (std::is_base_of_v<T, Component>) {
        return c;
    } else {
        if (!c) return nullptr;
        const std::type_info* type = &typeid(*c);
        Answer& a = answers<T>[SlotOf(type)];
        if (a.type != type) {
            T* t = dynamic_cast<T*>(c);
            a.type = type;
            a.offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : kNotA;
            return t;
        }
        if (a.offset == kNotA) return nullptr;
        if constexpr (std::is_base_of_v<Component, T>) {
            return static_cast<T*>(c);  // a class derived from Component, not virtually
        } else {
            return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + a.offset);
        }
    }
}

}  // namespace engine
