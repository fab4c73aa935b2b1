#pragma once
// Easing curves: each maps the linear progress t in [0, 1] to the eased progress, 0 at 0 and 1 at 1.
// Back and Elastic leave [0, 1] on the way (that overshoot is their point).
#include <cstdint>
#include <string_view>

namespace engine {

enum class Ease : uint8_t {
    Unset,  // take the manager's default ease
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

namespace ease {

inline constexpr float kDefaultOvershoot = 1.70158f;

/// The eased progress at t. `overshoot` shapes Back (0 takes the usual 1.70158) and is the amplitude of
/// Elastic (values below 1 count as 1); `period` is Elastic's period (0 takes 0.3, 0.45 for InOut).
float Evaluate(Ease ease, float t, float overshoot = 0, float period = 0);

/// The curve's standard name ("OutQuad"); "Unset" for Unset.
const char* Name(Ease ease);
/// Parses a standard curve name, as configuration data writes it; false when it names no curve.
bool Parse(std::string_view name, Ease& out);

}  // namespace ease
}  // namespace engine
