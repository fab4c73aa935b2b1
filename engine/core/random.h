#pragma once
#include <cstdint>
#include <random>

#include "engine/math/vector.h"

namespace engine {

/// The one seedable generator. Integer ranges exclude the upper bound.
class Random {
public:
    static void Seed(uint64_t seed);
    /// An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    /// A float in [min, max].
    static float Range(float min, float max);
    /// A float in [0, 1].
    static float Value();
    /// A point inside the ball of radius 1.
    static Vector3 InsideUnitSphere();
    /// A point inside the disc of radius 1.
    static Vector2 InsideUnitCircle();
    static std::mt19937_64& Generator();
};

}  // namespace engine
