#pragma once
// Layers by name. Every object has a layer (0 is "Default"); a mask holds one bit per layer.
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/scene/archive.h"

namespace engine {

struct LayerMask {
    int value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(int v) : value(v) {}
    constexpr operator int() const { return value; }

    /// The layer's index, or -1 for a name no layer has.
    static int NameToLayer(std::string_view name);
    /// The layer's name; empty for an unnamed or out-of-range layer.
    static std::string LayerToName(int layer);
    /// The mask of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
    template <class... Names>
    static int GetMask(Names... names) {
        return GetMask({std::string_view(names)...});
    }
};

/// Masks in data: a whole number, or a list of layer names.
template <>
struct FieldCodec<LayerMask> {
    static nlohmann::json Write(const LayerMask& m, Archive&) { return m.value; }
    static bool Read(const nlohmann::json& j, LayerMask& m, Archive&, std::string& e);
};

}  // namespace engine
