#pragma once
// The full-screen overlay that hides level changes: it fades in to cover the screen, the level changes
// behind it, and it fades out again. Both fades run on real time, so a paused game still changes levels.
#include <functional>

#include "engine/math/color.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"

namespace Game::Scripts::Behaviours {

class CrossfadeBehaviour : public engine::Component {
public:
    BUMPA_COMPONENT(CrossfadeBehaviour)
    using Action = std::function<void()>;

    /// The first overlay created; none until one wakes (or after it is destroyed).
    static CrossfadeBehaviour* Instance() { return _instance.Get(); }

    /// Seconds of the covering fade, and of the uncovering fade from full opacity.
    float CrossfadeIn = 0.5f;
    float CrossfadeOut = 0.5f;

    /// Covers the screen; `transitionActiveCallback` (may be empty) runs when it is covered.
    void BeginTransition(Action transitionActiveCallback);
    /// Uncovers the screen, hides the overlay, then runs `transitionCompleteCallback` (may be empty).
    void EndTransition(Action transitionCompleteCallback);
    bool Triggered() const { return _triggered; }

    void Awake() override;
    void OnDestroy() override;
    void Configure(engine::Archive& a) override {
        a.Field("CrossfadeIn", CrossfadeIn)
            .Field("CrossfadeOut", CrossfadeOut)
            .Field("_image", _image)
            .Field("_openColor", _openColor)
            .Field("_closeColor", _closeColor);
    }

private:
    /// The configured image, or the one on this object (whose colour then defines both colours).
    engine::Image* GetImage();
    void FadeTo(engine::Color target, float duration, Action onComplete);
    void FinishRunningFade();

    static inline engine::Ref<CrossfadeBehaviour> _instance;
    engine::Ref<engine::Image> _image;
    engine::Color _openColor = engine::Color::Black();
    engine::Color _closeColor = engine::Color::Clear();
    bool _triggered = false;
    engine::Tween _fade;
};

}  // namespace Game::Scripts::Behaviours
