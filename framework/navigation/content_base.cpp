#include "framework/navigation/content_base.h"

#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_manager.h"

#include "engine/scene/game_object.h"
#include "framework/routines/coroutine_controller.h"

namespace KestroNavigation::Models {

void ContentBase::Initialize(const ContentParamsPtr& params) {
    Params = params;
    OpenCallback = params ? params->OpenCallback : nullptr;
    CloseCallback = params ? params->CloseCallback : nullptr;
    if (params) ContentType = params->ContentType;
}

void ContentBase::InternalActivateContent() {
    gameObject().SetActive(true);
    Opening.Raise();
}

void ContentBase::Open(const ContentParamsPtr& params) {
    Initialize(params);
    InternalActivateContent();
}

void ContentBase::Close() {
    gameObject().SetActive(false);
}

void ContentBase::OnOpened() {
    Opened.Raise();
    if (OpenCallback) OpenCallback();
}

void ContentBase::OnClosed() {
    Closed.Raise(IsSuccess);
    if (CloseCallback) CloseCallback(IsSuccess);
}

void ContentBase::AnimateScale(float to, float duration, std::string_view easeName,
                               std::function<void()> onComplete) {
    KillAnimation();
    engine::Ease ease = engine::TweenManager::Current().DefaultEase();
    engine::ease::Parse(easeName, ease);
    // The tween is linked to the transform: a destroyed view completes nothing. Tweens run whether the
    // view is active or not, so a view closing before it was ever shown still completes its close.
    engine::DoScale(transform(), to, duration).SetEase(ease).OnComplete(std::move(onComplete));
}

void ContentBase::KillAnimation() {
    engine::DoKill(transform());
}

}  // namespace KestroNavigation::Models
