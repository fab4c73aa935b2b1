#pragma once
// Configured fields. A component lists its fields once, in Configure(Archive&):
//
//   void Configure(engine::Archive& a) override {
//       a.Field("_levelList", _levelList).Field("_fadeDuration", _fadeDuration);
//   }
//
// and the same list serves cloning (Instantiate copies every configured field) and the resources
// (a level or template file sets them by name). Reading reports what is wrong with the field's name.
#include <fmt/format.h>

#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

class GameObject;
class Component;

/// Turns object references into data and back: a path inside a file, or an object of a cloned hierarchy.
class ReferenceMap {
public:
    virtual ~ReferenceMap() = default;
    virtual nlohmann::json Encode(const Object* target) = 0;
    /// The referenced object (a GameObject or a Component), or null with `error` set.
    virtual Object* Resolve(const nlohmann::json& ref, std::string& error) = 0;
};

class Archive;

template <class T, class Enable = void>
struct FieldCodec;

template <class T>
concept Configurable = requires(T& t, Archive& a) {
    t.Configure(a);
};

class Archive {
public:
    /// Writes fields into `out` (an object).
    Archive(nlohmann::json& out, ReferenceMap* refs) : out_(&out), refs_(refs) {}
    /// Reads fields from `in`; `context` prefixes every error ("levels/a.json: object 'Platform'").
    Archive(const nlohmann::json& in, ReferenceMap* refs, std::string context)
        : in_(&in), refs_(refs), context_(std::move(context)) {}

    bool IsReading() const { return in_ != nullptr; }
    /// Whether the input holds the field (always false when writing).
    bool Has(const char* name) const { return in_ && in_->is_object() && in_->contains(name); }

    template <class T>
    Archive& Field(const char* name, T& value) {
        if (out_) {
            (*out_)[name] = FieldCodec<T>::Write(value, *this);
            return *this;
        }
        read_.push_back(name);
        if (!in_->is_object()) return *this;
        auto it = in_->find(name);
        if (it == in_->end()) return *this;
        std::string error;
        if (!FieldCodec<T>::Read(*it, value, *this, error))
            errors_.push_back(context_ + " field '" + name + "': " + error);
        return *this;
    }

    /// A number that must lie in [min, max]: a count a level file gives, which the game then loops over.
    template <class T>
    requires std::is_arithmetic_v<T> Archive& Field(const char* name, T& value, T min, T max) {
        T read = value;
        size_t errors = errors_.size();
        Field(name, read);
        if (errors_.size() != errors) return *this;
        if (!(read >= min && read <= max)) {
            errors_.push_back(context_ + " field '" + name +
                              "': " + fmt::format("{} is out of range {} to {}", read, min, max));
            return *this;
        }
        value = read;
        return *this;
    }

    /// Errors met while reading, each naming the context and the field.
    const std::vector<std::string>& Errors() const { return errors_; }
    void AddError(std::string e) { errors_.push_back(std::move(e)); }
    /// Fields present in the input that no Field call asked for.
    std::vector<std::string> UnknownFields() const;
    ReferenceMap* References() const { return refs_; }
    const std::string& Context() const { return context_; }

private:
    nlohmann::json* out_ = nullptr;
    const nlohmann::json* in_ = nullptr;
    ReferenceMap* refs_ = nullptr;
    std::string context_;
    std::vector<std::string> read_;
    std::vector<std::string> errors_;
};

// ---- codecs ---------------------------------------------------------------------------------------

template <>
struct FieldCodec<bool> {
    static nlohmann::json Write(const bool& v, Archive&) { return v; }
    static bool Read(const nlohmann::json& j, bool& v, Archive&, std::string& e) {
        if (!j.is_boolean()) return e = "expected true or false", false;
        v = j.get<bool>();
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static nlohmann::json Write(const T& v, Archive&) { return v; }
    static bool Read(const nlohmann::json& j, T& v, Archive&, std::string& e) {
        if (!j.is_number_integer()) return e = "expected a whole number", false;
        if constexpr (std::is_signed_v<T>) {
            auto x = j.get<int64_t>();
            if (x < int64_t(std::numeric_limits<T>::min()) || x > int64_t(std::numeric_limits<T>::max()))
                return e = "number out of range", false;
        } else {
            if (j.is_number_unsigned() ? false : j.get<int64_t>() < 0)
                return e = "expected a non-negative number", false;
        }
        v = j.get<T>();
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static nlohmann::json Write(const T& v, Archive&) { return v; }
    static bool Read(const nlohmann::json& j, T& v, Archive&, std::string& e) {
        if (!j.is_number()) return e = "expected a number", false;
        v = j.get<T>();
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static nlohmann::json Write(const T& v, Archive&) { return static_cast<int64_t>(v); }
    static bool Read(const nlohmann::json& j, T& v, Archive&, std::string& e) {
        if (!j.is_number_integer()) return e = "expected a whole number (an enumeration value)", false;
        v = static_cast<T>(j.get<int64_t>());
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static nlohmann::json Write(const std::string& v, Archive&) { return v; }
    static bool Read(const nlohmann::json& j, std::string& v, Archive&, std::string& e) {
        if (!j.is_string()) return e = "expected a text", false;
        v = j.get<std::string>();
        return true;
    }
};

bool ReadFloats(const nlohmann::json& j, float* out, size_t n, std::string& e);

template <>
struct FieldCodec<Vector2> {
    static nlohmann::json Write(const Vector2& v, Archive&) { return {v.x, v.y}; }
    static bool Read(const nlohmann::json& j, Vector2& v, Archive&, std::string& e) {
        return ReadFloats(j, &v.x, 2, e);
    }
};
template <>
struct FieldCodec<Vector3> {
    static nlohmann::json Write(const Vector3& v, Archive&) { return {v.x, v.y, v.z}; }
    static bool Read(const nlohmann::json& j, Vector3& v, Archive&, std::string& e) {
        return ReadFloats(j, &v.x, 3, e);
    }
};
/// Written as x, y, z, w; read from that or from three Euler angles in degrees.
template <>
struct FieldCodec<Quaternion> {
    static nlohmann::json Write(const Quaternion& q, Archive&) { return {q.x, q.y, q.z, q.w}; }
    static bool Read(const nlohmann::json& j, Quaternion& q, Archive&, std::string& e);
};
/// "#RRGGBB", "#RRGGBBAA" or [r, g, b, a] in 0..1.
template <>
struct FieldCodec<Color> {
    static nlohmann::json Write(const Color& c, Archive&) { return {c.r, c.g, c.b, c.a}; }
    static bool Read(const nlohmann::json& j, Color& c, Archive&, std::string& e);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static nlohmann::json Write(const std::vector<T>& v, Archive& a) {
        nlohmann::json out = nlohmann::json::array();
        for (auto& x : v) out.push_back(FieldCodec<T>::Write(x, a));
        return out;
    }
    static bool Read(const nlohmann::json& j, std::vector<T>& v, Archive& a, std::string& e) {
        if (!j.is_array()) return e = "expected a list", false;
        std::vector<T> tmp(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            std::string inner;
            if (!FieldCodec<T>::Read(j[i], tmp[i], a, inner))
                return e = "item " + std::to_string(i) + ": " + inner, false;
        }
        v = std::move(tmp);
        return true;
    }
};

template <class T>
struct FieldCodec<std::map<std::string, T>> {
    static nlohmann::json Write(const std::map<std::string, T>& m, Archive& a) {
        nlohmann::json out = nlohmann::json::object();
        for (auto& [k, x] : m) out[k] = FieldCodec<T>::Write(x, a);
        return out;
    }
    static bool Read(const nlohmann::json& j, std::map<std::string, T>& m, Archive& a, std::string& e) {
        if (!j.is_object()) return e = "expected an object", false;
        std::map<std::string, T> tmp;
        for (auto& [k, x] : j.items()) {
            std::string inner;
            if (!FieldCodec<T>::Read(x, tmp[k], a, inner)) return e = "key '" + k + "': " + inner, false;
        }
        m = std::move(tmp);
        return true;
    }
};

/// Plain structs with their own Configure(Archive&) are nested objects.
template <Configurable T>
struct FieldCodec<T> {
    static nlohmann::json Write(const T& v, Archive& a) {
        nlohmann::json out = nlohmann::json::object();
        Archive inner(out, a.References());
        const_cast<T&>(v).Configure(inner);
        return out;
    }
    static bool Read(const nlohmann::json& j, T& v, Archive& a, std::string& e) {
        if (!j.is_object()) return e = "expected an object", false;
        Archive inner(j, a.References(), a.Context());
        v.Configure(inner);
        auto unknown = inner.UnknownFields();
        if (!inner.Errors().empty()) return e = inner.Errors().front(), false;
        if (!unknown.empty()) return e = "unknown field '" + unknown.front() + "'", false;
        return true;
    }
};

namespace detail {
Object* ResolveReference(const nlohmann::json& j, Archive& a, std::string& e);
GameObject* OwnerObject(Object* o);
}  // namespace detail

/// References to objects and components: a path in a file, remapped when a hierarchy is copied.
template <class T>
struct FieldCodec<Ref<T>> {
    static nlohmann::json Write(const Ref<T>& r, Archive& a) {
        T* p = r.Get();
        if (!p || !a.References()) return nullptr;
        return a.References()->Encode(p);
    }
    static bool Read(const nlohmann::json& j, Ref<T>& r, Archive& a, std::string& e) {
        if (j.is_null()) {
            r.Reset();
            return true;
        }
        Object* o = detail::ResolveReference(j, a, e);
        if (!o) return false;
        if (auto* direct = dynamic_cast<T*>(o)) {
            r = Ref<T>(direct);
            return true;
        }
        GameObject* owner = detail::OwnerObject(o);
        T* found = nullptr;
        if constexpr (std::is_base_of_v<Component, T>) {
            if (owner) found = FindOn(*owner);
        }
        if (!found) return e = std::string("the referenced object has no ") + TypeLabel(), false;
        r = Ref<T>(found);
        return true;
    }

private:
    static T* FindOn(GameObject& o);
    static const char* TypeLabel() {
        if constexpr (requires { T::kTypeName; }) return T::kTypeName;
        return "component of that class";
    }
};

}  // namespace engine

#include "engine/scene/game_object.h"

namespace engine {
template <class T>
T* FieldCodec<Ref<T>>::FindOn(GameObject& o) {
    return o.GetComponent<T>();
}
}  // namespace engine
