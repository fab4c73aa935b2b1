/*
 * Turns linear progress into eased progress and converts curves to and from their names. Evaluate
 * settles the end points first, then picks one formula per curve; the power, bounce and elastic
 * families share the helpers above it. An Out curve is its In curve turned half round, 1 - f(1 -
 * t), and an InOut curve joins two half-size pieces at t = 0.5. Nothing here keeps state between
 * calls.
 */
#include "engine/tween/ease.h"

#include <cmath>
#include <iterator>

#include "engine/math/mathf.h"

namespace engine::ease {

namespace {

constexpr float kTwoPi = 2.0f * mathf::kPi;

// Four parabolas that meet at height 1. As n equals d squared, the first reaches 1 at t = 1/d. The
// later ones have their low points at 0.75, 0.9375 and 0.984375; at t = 2/d, for example, the
// second is 0.5/d from its centre and gives 0.25 + 0.75 = 1.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Elastic's phase shift so that the curve still passes through its end points with an amplitude above 1.
float ElasticShift(float& amplitude, float period) {
    // The amplitude is a reference, so the caller's copy is raised to 1 as well and must be used
    // only after this call. Below 1 the arcsine would have no answer. An amplitude of 2 with
    // period 0.3 shifts by 0.3 / 12 = 0.025.
    if (amplitude < 1) {
        amplitude = 1;
        return period / 4;
    }
    return period / kTwoPi * std::asin(1 / amplitude);
}

float Power(float t, int n) {
    float r = t;
    for (int i = 1; i < n; ++i) r *= t;
    return r;
}
float InPow(float t, int n) {
    return Power(t, n);
}
float OutPow(float t, int n) {
    return 1 - Power(1 - t, n);
}
// Each half runs the power at double speed and half height: with n = 2, t = 0.25 gives 0.125 and t
// = 0.75 gives 0.875.
float InOutPow(float t, int n) {
    if (t < 0.5f) return Power(2 * t, n) / 2;
    return 1 - Power(2 - 2 * t, n) / 2;
}

constexpr const char* kNames[] = {
    "Unset",        "Linear",    "InSine",     "OutSine",     "InOutSine", "InQuad",    "OutQuad",
    "InOutQuad",    "InCubic",   "OutCubic",   "InOutCubic",  "InQuart",   "OutQuart",  "InOutQuart",
    "InQuint",      "OutQuint",  "InOutQuint", "InExpo",      "OutExpo",   "InOutExpo", "InCirc",
    "OutCirc",      "InOutCirc", "InBack",     "OutBack",     "InOutBack", "InElastic", "OutElastic",
    "InOutElastic", "InBounce",  "OutBounce",  "InOutBounce",
};
// Checks only the number of names. Their order must follow the enum by hand, since Name and Parse
// use the position as the value.
static_assert(std::size(kNames) == static_cast<size_t>(Ease::InOutBounce) + 1, "a curve without a name");

}  // namespace

float Evaluate(Ease ease, float t, float overshoot, float period) {
    // The end points are exact for every curve, so a finished tween lands exactly on its end value.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Unset:
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * mathf::kPi / 2);
        case Ease::OutSine:
            return std::sin(t * mathf::kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(mathf::kPi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return InOutPow(t, 2);
        case Ease::InCubic:
            return InPow(t, 3);
        case Ease::OutCubic:
            return OutPow(t, 3);
        case Ease::InOutCubic:
            return InOutPow(t, 3);
        case Ease::InQuart:
            return InPow(t, 4);
        case Ease::OutQuart:
            return OutPow(t, 4);
        case Ease::InOutQuart:
            return InOutPow(t, 4);
        case Ease::InQuint:
            return InPow(t, 5);
        case Ease::OutQuint:
            return OutPow(t, 5);
        case Ease::InOutQuint:
            return InOutPow(t, 5);
        case Ease::InExpo:
            // Near t = 0 this tends to 2^-10, about 0.001, not to 0; the early return for t <= 0
            // supplies the exact start.
            return std::exp2(10 * t - 10);
        case Ease::OutExpo:
            return 1 - std::exp2(-10 * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t)) + 1) / 2;
        case Ease::InBack: {
            float s = overshoot != 0 ? overshoot : kDefaultOvershoot;
            // Negative while t is below s / (s + 1), about 0.63 with the default: t = 0.5 gives
            // about -0.088.
            return t * t * ((s + 1) * t - s);
        }
        case Ease::OutBack: {
            float s = overshoot != 0 ? overshoot : kDefaultOvershoot;
            float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::InOutBack: {
            // The larger factor makes up for part of the halving of each piece. Both pieces give
            // 0.5 at u = 1, whatever s is.
            float s = (overshoot != 0 ? overshoot : kDefaultOvershoot) * 1.525f;
            float u = 2 * t;
            if (u < 1) return u * u * ((s + 1) * u - s) / 2;
            u -= 2;
            return (u * u * ((s + 1) * u + s) + 2) / 2;
        }
        case Ease::InElastic: {
            float a = overshoot, p = period > 0 ? period : 0.3f;
            // An overshoot left at 0 becomes amplitude 1 here, before the formula reads it.
            float s = ElasticShift(a, p);
            float u = t - 1;
            return -(a * std::exp2(10 * u) * std::sin((u - s) * kTwoPi / p));
        }
        case Ease::OutElastic: {
            float a = overshoot, p = period > 0 ? period : 0.3f;
            float s = ElasticShift(a, p);
            return a * std::exp2(-10 * t) * std::sin((t - s) * kTwoPi / p) + 1;
        }
        case Ease::InOutElastic: {
            float a = overshoot, p = period > 0 ? period : 0.45f;
            float s = ElasticShift(a, p);
            float u = 2 * t - 1;
            if (u < 0) return -0.5f * a * std::exp2(10 * u) * std::sin((u - s) * kTwoPi / p);
            return 0.5f * a * std::exp2(-10 * u) * std::sin((u - s) * kTwoPi / p) + 1;
        }
        case Ease::InBounce:
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    // Reached only by a value outside the enum, which then behaves as Linear.
    return t;
}

const char* Name(Ease ease) {
    auto i = static_cast<size_t>(ease);
    return i < std::size(kNames) ? kNames[i] : "Unset";
}

bool Parse(std::string_view name, Ease& out) {
    // Starts at 1, so "Unset" is not accepted as a curve. The match is exact, including case, and
    // out keeps its value when nothing matches.
    for (size_t i = 1; i < std::size(kNames); ++i) {
        if (name == kNames[i]) {
            out = static_cast<Ease>(i);
            return true;
        }
    }
    return false;
}

}  // namespace engine::ease
