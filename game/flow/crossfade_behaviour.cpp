/*
 * Covers the screen with an image by fading its alpha up in BeginTransition and back down in
 * EndTransition, running a callback at the end of each. One instance is kept, and its object is
 * active only around a transition. Both directions share FadeTo and the single _fade tween, so a
 * running fade is finished before another starts.
 */
#include "game/flow/crossfade_behaviour.h"

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/tween/tween_manager.h"

namespace Game::Scripts::Behaviours {

void CrossfadeBehaviour::Awake() {
    // BeginTransition sets _triggered before activating the object, so an Awake that runs as part
    // of that activation does not switch it off again.
    if (!_triggered) gameObject().SetActive(false);
    if (!_instance.IsAlive()) {
        _instance = this;
        return;
    }
    engine::Destroy(&gameObject());
}

void CrossfadeBehaviour::OnDestroy() {
    _fade.Kill();
    // A surplus copy destroyed by Awake must not clear the reference to the instance that stays.
    if (_instance.Get() == this) _instance.Reset();
}

engine::Image* CrossfadeBehaviour::GetImage() {
    if (engine::Image* image = _image.Get()) return image;
    engine::Image* own = GetComponent<engine::Image>();
    if (!own) return nullptr;
    _image = own;
    // The colour found on first use becomes the covered state, and the same colour with alpha 0
    // the clear one. This must happen before any fade alters the image.
    _openColor = own->GetColor();
    _closeColor = engine::Color{_openColor.r, _openColor.g, _openColor.b, 0};
    return own;
}

void CrossfadeBehaviour::FinishRunningFade() {
    if (_fade.IsActive()) _fade.Complete();
    _fade.Kill();
}

void CrossfadeBehaviour::FadeTo(engine::Color target, float duration, Action onComplete) {
    engine::Image* image = GetImage();
    if (!image) {
        engine::Log::Error("CrossfadeBehaviour on '" + Name() + "' has no image to fade");
        // The callback still runs without an image, so whoever waits for the transition is not
        // left hanging.
        if (onComplete) onComplete();
        return;
    }
    engine::Ref<engine::Image> ref(image);
    // Real time keeps the fade independent of the game's time scale. The link ties the tween to
    // the image's life, because the getter and setter use the reference unchecked.
    _fade = engine::TweenManager::Current()
                .To([ref] { return ref->GetColor(); }, [ref](engine::Color c) { ref->SetColor(c); }, target,
                    duration)
                .SetEase(engine::Ease::Linear)
                .SetRealTime()
                .SetTarget(image)
                .SetLink([ref] { return ref.IsAlive(); })
                .OnComplete(std::move(onComplete));
}

void CrossfadeBehaviour::BeginTransition(Action transitionActiveCallback) {
    engine::Log::Info("Begin TRANSITION");
    FinishRunningFade();
    // GetImage also fills in both colours, so it has to run before _openColor is passed to FadeTo
    // below.
    if (engine::Image* image = GetImage()) image->SetColor(_closeColor);
    _triggered = true;
    gameObject().SetActive(true);
    FadeTo(_openColor, CrossfadeIn, std::move(transitionActiveCallback));
}

void CrossfadeBehaviour::EndTransition(Action transitionCompleteCallback) {
    engine::Log::Info("End TRANSITION");
    FinishRunningFade();
    engine::Image* image = GetImage();
    // Scales the time with the remaining alpha: an image at 0.5 takes half of CrossfadeOut, which
    // keeps the fading speed constant.
    float duration = CrossfadeOut * (image ? image->GetColor().a : 1.0f);
    engine::Ref<CrossfadeBehaviour> self(this);
    FadeTo(_closeColor, duration, [self, cb = std::move(transitionCompleteCallback)] {
        // The object is switched off before the callback, so a new transition begun inside it is
        // not hidden afterwards.
        if (CrossfadeBehaviour* fade = self.Get()) fade->gameObject().SetActive(false);
        if (cb) cb();
    });
}

}  // namespace Game::Scripts::Behaviours
