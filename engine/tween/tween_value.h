/*
 * Converts tweenable values to and from a plain float array, so that a tween can hold one storage
 * format whatever the type. The traits are chosen at compile time by the value's C++ type: Pack
 * writes its floats, Unpack rebuilds it from them, and kType is the runtime tag. TweenValueSize
 * turns that tag back into a float count, which has to agree with what the matching Pack writes.
 */
#pragma once
// How each tweenable type is stored inside a tween: up to four floats.
#include <cmath>
#include <cstdint>

#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

enum class TweenValueType : uint8_t { Float, Int, Vector2, Vector3, Quaternion, Color, Alpha };

// Declared but not defined, so using a type without a specialisation fails to compile.
template <class T>
struct TweenValueTraits;

template <>
struct TweenValueTraits<float> {
    static constexpr TweenValueType kType = TweenValueType::Float;
    static void Pack(float v, float* out) { out[0] = v; }
    static float Unpack(const float* v) { return v[0]; }
};
template <>
struct TweenValueTraits<int> {
    static constexpr TweenValueType kType = TweenValueType::Int;
    static void Pack(int v, float* out) { out[0] = static_cast<float>(v); }
    // Rounds to nearest with halves away from zero, so an in-between 2.5 gives 3 and -2.5 gives
    // -3, where a bare cast would cut 2.9 down to 2.
    static int Unpack(const float* v) { return static_cast<int>(std::lround(v[0])); }
};
template <>
struct TweenValueTraits<Vector2> {
    static constexpr TweenValueType kType = TweenValueType::Vector2;
    static void Pack(Vector2 v, float* out) { out[0] = v.x, out[1] = v.y; }
    static Vector2 Unpack(const float* v) { return {v[0], v[1]}; }
};
template <>
struct TweenValueTraits<Vector3> {
    static constexpr TweenValueType kType = TweenValueType::Vector3;
    static void Pack(Vector3 v, float* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }
    static Vector3 Unpack(const float* v) { return {v[0], v[1], v[2]}; }
};
template <>
struct TweenValueTraits<Quaternion> {
    static constexpr TweenValueType kType = TweenValueType::Quaternion;
    static void Pack(Quaternion v, float* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w; }
    // Relies on Quaternion taking its values in x, y, z, w order, the order Pack wrote them.
    static Quaternion Unpack(const float* v) { return {v[0], v[1], v[2], v[3]}; }
};
template <>
struct TweenValueTraits<Color> {
    static constexpr TweenValueType kType = TweenValueType::Color;
    static void Pack(Color v, float* out) { out[0] = v.r, out[1] = v.g, out[2] = v.b, out[3] = v.a; }
    static Color Unpack(const float* v) { return {v[0], v[1], v[2], v[3]}; }
};

/// Number of floats a value of the type takes.
constexpr int TweenValueSize(TweenValueType t) {
    switch (t) {
        case TweenValueType::Float:
        case TweenValueType::Int:
            return 1;
        case TweenValueType::Vector2:
            return 2;
        case TweenValueType::Vector3:
            return 3;
        // Quaternion, Color and Alpha land here; a new type of another size needs its own case.
        default:
            return 4;
    }
}

}  // namespace engine
