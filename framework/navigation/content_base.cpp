/*
 * Carries a view through opening and closing: Open stores the parameters and activates the object,
 * and OnOpened and OnClosed report the end of each phase, first to the event's listeners and then
 * to the callback from the parameters.
 */
#include "framework/navigation/content_base.h"

#include "engine/scene/game_object.h"
#include "framework/routines/coroutine_controller.h"

namespace KestroNavigation::Models {

// Null parameters clear both callbacks but leave the configured ContentType in place.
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

void ContentBase::AnimateScale(float to, float duration, std::string_view /*ease*/,
                               std::function<void()> onComplete) {
    // Each animation remembers its own number. If a second one starts while number 1 waits, the
    // counter becomes 2, and the first timer finds 2 instead of 1 and returns without touching the
    // scale or calling onComplete.
    unsigned generation = ++_animationGeneration;
    engine::Ref<ContentBase> self(this);
    // On the routine worker rather than on the view: a view that closes while never shown is inactive,
    // and its closing animation must still complete.
    KestroCoroutine::CoroutineController::DoAfterGivenTime(
        duration,
        [self, generation, to, done = std::move(onComplete)] {
            ContentBase* view = self.Get();
            if (!view || view->_animationGeneration != generation) return;
            view->transform().SetLocalScale(engine::Vector3(to, to, to));
            if (done) done();
        },
        std::nullopt, false, /*ignoreTimeScale=*/false);
}

}  // namespace KestroNavigation::Models
