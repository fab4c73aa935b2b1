/*
 * Draws all random values from one process-wide generator, so results depend on the seed and on
 * the order of calls. ProcessState::Reset puts it back to the start seed.
 */
#include "engine/core/random.h"
#include "engine/core/process_state.h"

namespace engine {

namespace {
constexpr uint64_t kStartSeed = 0x5eed5eedULL;
std::mt19937_64& Gen() {
    static std::mt19937_64 gen(kStartSeed);
    return gen;
}
void Reseed() {
    Gen().seed(kStartSeed);
}
const bool kRegistered = ProcessState::Register(&Reseed);
}  // namespace

void Random::Seed(uint64_t seed) {
    Gen().seed(seed);
}
std::mt19937_64& Random::Generator() {
    return Gen();
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, hence the -1: Range(0, 3) gives 0, 1 or 2.
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(Gen());
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    // Closed interval: draw in [0, 1] first.
    return min + (max - min) * Value();
}

float Random::Value() {
    // Keeps the top 53 bits. The largest draw and the divisor both round to 2^53 as floats, so
    // exactly 1 can come out.
    return static_cast<float>(Gen()() >> 11) * (1.0f / 9007199254740991.0f);
}

Vector3 Random::InsideUnitSphere() {
    // Redrawing points outside the ball keeps the spread even, so the number of draws used varies.
    for (;;) {
        Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.SqrMagnitude() <= 1.0f) return p;
    }
}

Vector2 Random::InsideUnitCircle() {
    for (;;) {
        Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.SqrMagnitude() <= 1.0f) return p;
    }
}

}  // namespace engine
