/*
 * Turns gradient keys into a chain of linear colour tweens on a label, with key times scaled by
 * the total duration.
 */
#include "game/characters/color_extensions.h"

#include "engine/tween/tween_manager.h"
#include "framework/ui/kes_world_label.h"

namespace Game::Scripts::Characters {

engine::Sequence ColorExtensions::DOGradientColor(KestroUI::KesWorldLabel& text, const Gradient& gradient,
                                                  float duration) {
    engine::TweenManager& tweens = engine::TweenManager::Current();
    engine::Sequence sequence = tweens.NewSequence();
    sequence.SetTarget(&text);
    // The tweens outlive this call, so they hold a Ref and check it on each access instead of
    // keeping the raw reference.
    engine::Ref<KestroUI::KesWorldLabel> ref(&text);
    auto colourTween = [&](engine::Color to, float seconds) {
        return tweens
            .To([ref] { return ref ? ref->GetColor() : engine::Color{}; },
                [ref](engine::Color c) {
                    if (ref) ref->SetColor(c);
                },
                to, seconds)
            .SetEase(engine::Ease::Linear);
    };
    const auto& keys = gradient.colorKeys;
    float length = 0;
    float previousTime = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const GradientColorKey& key = keys[i];
        // A first key at time 0 needs no tween: its colour is set during this call, before the
        // sequence plays.
        if (i == 0 && key.time <= 0) {
            text.SetColor(key.color);
        } else if (i + 1 == keys.size()) {
            // The last key takes whatever time is left, whatever its own time says. Keys at 0,
            // 0.25 and 1 over 2 seconds give an instant colour, then 0.5 s, then 1.5 s.
            sequence.Append(colourTween(key.color, std::max(0.0f, duration - length)));
        } else {
            float seconds = (key.time - (i == 0 ? 0 : previousTime)) * duration;
            sequence.Append(colourTween(key.color, seconds));
            length += seconds;
        }
        previousTime = key.time;
    }
    return sequence;
}

}  // namespace Game::Scripts::Characters
