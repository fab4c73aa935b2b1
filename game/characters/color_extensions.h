#pragma once
// Colour helpers: the same colour with another alpha, and a colour run through a gradient on a 3D text.
#include <vector>

#include "engine/math/color.h"
#include "engine/tween/tween.h"

namespace KestroUI {
class KesWorldLabel;
}

namespace Game::Scripts::Characters {

struct GradientColorKey {
    engine::Color color;
    /// 0..1 along the gradient.
    float time = 0;
};

struct Gradient {
    std::vector<GradientColorKey> colorKeys;
};

struct ColorExtensions {
    static engine::Color Alpha(engine::Color color, float alpha) {
        return {color.r, color.g, color.b, alpha};
    }
    /// A sequence of linear colour steps through the gradient's keys over `duration`, targeting the text.
    static engine::Sequence DOGradientColor(KestroUI::KesWorldLabel& text, const Gradient& gradient,
                                            float duration);
};

}  // namespace Game::Scripts::Characters
