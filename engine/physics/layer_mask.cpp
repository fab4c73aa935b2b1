/*
 * Translates between layer names and bit positions using the current ProjectSettings, and reads
 * masks from JSON. Names are searched in index order, so the first of two equal names wins.
 */
#include "engine/physics/layer_mask.h"

#include "engine/physics/project_settings.h"

namespace engine {

int LayerMask::NameToLayer(std::string_view name) {
    // Without this check an empty name would match the first unnamed layer.
    if (name.empty()) return -1;
    const auto& layers = ProjectSettings::Current().layers;
    for (int i = 0; i < ProjectSettings::kLayerCount; ++i)
        if (layers[i] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= ProjectSettings::kLayerCount) return {};
    return ProjectSettings::Current().layers[layer];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    // Layers 0 and 3 give 1 | 8 = 9. The unsigned shift also covers bit 31.
    for (auto n : names)
        if (int layer = NameToLayer(n); layer >= 0) mask |= int(1u << layer);
    return mask;
}

bool FieldCodec<LayerMask>::Read(const nlohmann::json& j, LayerMask& m, Archive&, std::string& e) {
    if (j.is_number_integer()) {
        auto v = j.get<int64_t>();
        // Signed and unsigned spellings are both accepted: -1 and 4294967295 each set all 32 bits.
        if (v < INT32_MIN || v > UINT32_MAX) return e = "mask out of range", false;
        m.value = int(uint32_t(v));
        return true;
    }
    if (!j.is_array()) return e = "expected a mask number or a list of layer names", false;
    // Collected locally, so a bad name leaves `m` untouched; an empty list gives 0.
    int mask = 0;
    for (auto& n : j) {
        if (!n.is_string()) return e = "expected layer names", false;
        int layer = LayerMask::NameToLayer(n.get<std::string>());
        if (layer < 0) return e = "no layer is named '" + n.get<std::string>() + "'", false;
        mask |= int(1u << layer);
    }
    m.value = mask;
    return true;
}

}  // namespace engine
