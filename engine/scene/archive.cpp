/*
 * Turns JSON into floats, rotations, colours and object references, and lists the input keys that
 * no field claimed. The readers report failure through their result and a message in e, to which
 * Archive::Field adds the context and field name. Rotations and numeric colours both go through
 * ReadFloats.
 */
#include "engine/scene/archive.h"

#include <algorithm>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace engine {

// Compares the input with the names Field has recorded, so call it after Configure; before that
// every key would count as unknown.
std::vector<std::string> Archive::UnknownFields() const {
    std::vector<std::string> unknown;
    if (!in_ || !in_->is_object()) return unknown;
    for (auto& [key, value] : in_->items())
        if (std::find(read_.begin(), read_.end(), key) == read_.end()) unknown.push_back(key);
    return unknown;
}

bool ReadFloats(const nlohmann::json& j, float* out, size_t n, std::string& e) {
    static const char* names[] = {"x", "y", "z", "w"};
    // Values gather here first, so out stays untouched on failure; n may be at most 4. With n = 3,
    // {"x": 1, "y": 2} fails with "missing number 'z'".
    float tmp[4] = {};
    if (j.is_array()) {
        if (j.size() != n) return e = "expected " + std::to_string(n) + " numbers", false;
        for (size_t i = 0; i < n; ++i) {
            if (!j[i].is_number()) return e = "expected " + std::to_string(n) + " numbers", false;
            tmp[i] = j[i].get<float>();
        }
    } else if (j.is_object()) {
        for (size_t i = 0; i < n; ++i) {
            auto it = j.find(names[i]);
            if (it == j.end() || !it->is_number()) return e = std::string("missing number '") + names[i] + "'", false;
            tmp[i] = it->get<float>();
        }
    } else {
        return e = "expected " + std::to_string(n) + " numbers", false;
    }
    std::copy(tmp, tmp + n, out);
    return true;
}

bool FieldCodec<Quaternion>::Read(const nlohmann::json& j, Quaternion& q, Archive&, std::string& e) {
    if (j.is_array() && j.size() == 3) {
        Vector3 euler;
        if (!ReadFloats(j, &euler.x, 3, e)) return false;
        q = Quaternion::Euler(euler);
        return true;
    }
    // An object always lands here, so it needs x, y, z and w; only a three-item array is read as
    // angles.
    float v[4];
    if (!ReadFloats(j, v, 4, e)) return e = "expected three Euler angles or four quaternion numbers", false;
    q = Quaternion{v[0], v[1], v[2], v[3]}.Normalized();
    return true;
}

bool FieldCodec<Color>::Read(const nlohmann::json& j, Color& c, Archive&, std::string& e) {
    if (j.is_string()) {
        if (!Color::FromHex(j.get<std::string>().c_str(), c)) return e = "expected a colour like \"#RRGGBB\"", false;
        return true;
    }
    if (j.is_array() && j.size() == 3) {
        float v[3];
        if (!ReadFloats(j, v, 3, e)) return false;
        // Three numbers give full alpha: [1, 0.5, 0] becomes (1, 0.5, 0, 1).
        c = {v[0], v[1], v[2], 1};
        return true;
    }
    float v[4];
    if (!ReadFloats(j, v, 4, e)) return e = "expected a colour like \"#RRGGBB\" or [r, g, b, a]", false;
    c = {v[0], v[1], v[2], v[3]};
    return true;
}

namespace detail {
Object* ResolveReference(const nlohmann::json& j, Archive& a, std::string& e) {
    if (!a.References()) return e = "references cannot be resolved here", nullptr;
    return a.References()->Resolve(j, e);
}

// Reading a Ref falls back on this when the target is not of the wanted class, then searches the
// owner for a component that is.
GameObject* OwnerObject(Object* o) {
    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
    if (auto* c = dynamic_cast<Component*>(o)) return &c->gameObject();
    return nullptr;
}
}  // namespace detail

}  // namespace engine
