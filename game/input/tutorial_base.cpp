/*
 * Shows hints with a moving hand until the player makes the gesture they teach. The base Animate
 * shows the object and arms a wait on IsClicked; the tap, hold and drag hints add their own tween
 * and subscribe to the matching input event. Their handlers unsubscribe and call OnFinish. Once
 * IsClicked is true, the wait hides the hint, kills the hand's tweens and runs the caller's
 * callback.
 */
#include "game/input/tutorial_base.h"

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_manager.h"
#include "framework/routines/coroutine_controller.h"
#include "game/input/input_controller.h"

namespace Game::Scripts::Tutorials {

using Controllers::InputController;
using engine::Vector3;

namespace {

/// The hints listen to the input only when the scene has an input controller.
bool HasInputController() {
    return engine::Runtime::Exists() &&
           engine::Runtime::Current().scene().FindFirstActive<InputController>() != nullptr;
}

}  // namespace

void TutorialBase::Animate(Action onComplete, const std::string& text, float speedMultiplier) {
    // Cleared before the wait is armed, or a hint shown for the second time would end at once.
    IsClicked = false;
    gameObject().SetActive(true);
    SpeedMultiplier = speedMultiplier;
    // An empty text leaves the label as it was.
    if (!text.empty())
        if (engine::Text* label = Text.Get()) label->SetText(text);
    engine::Ref<TutorialBase> self(this);
    // The wait also ends when the hint is destroyed. The hiding is then skipped, but onComplete
    // still runs, so whoever waits for the hint is not left hanging.
    KestroCoroutine::CoroutineController::DoAfterCondition(
        [self] { return !self || self->IsClicked; },
        [self, onComplete = std::move(onComplete)] {
            if (TutorialBase* hint = self.Get()) {
                hint->gameObject().SetActive(false);
                if (engine::RectTransform* hand = hint->HandImage.Get())
                    engine::DoKill(hand->transform(), true);
            }
            if (onComplete) onComplete();
        });
}

void TapTutorial::Animate(Action onComplete, const std::string& text, float speedMultiplier) {
    TutorialBase::Animate(std::move(onComplete), text, 1);
    engine::RectTransform* hand = HandImage.Get();
    // Reset before LocalScale is read below: starting from a hand left half shrunk, the target
    // would get smaller with each showing.
    if (hand) hand->transform().SetLocalScale(_initialScale);
    if (HasInputController()) InputController::PointerDown.Add(this, &TapTutorial::OnPointerDown);
    // The hand shrinks to 0.8 of its size and grows back without end. Each way takes 0.6 seconds
    // at multiplier 1 and 0.3 at multiplier 2.
    if (hand)
        engine::DoScale(hand->transform(), hand->transform().LocalScale() * 0.8f,
                        (1 / speedMultiplier) * 0.6f)
            .SetEase(engine::Ease::Linear)
            .SetLoops(-1, engine::LoopType::Yoyo);
}

void TapTutorial::OnPointerDown(engine::Vector2) {
    // Unsubscribing first makes sure that one press finishes the hint and later ones do not reach
    // it.
    Unsubscribe();
    OnFinish();
    if (engine::RectTransform* hand = HandImage.Get()) hand->transform().SetLocalScale(_initialScale);
}

void TapTutorial::Unsubscribe() {
    InputController::PointerDown.Remove(this, &TapTutorial::OnPointerDown);
}

void HoldTutorial::Animate(Action onComplete, const std::string& text, float speedMultiplier) {
    TutorialBase::Animate(std::move(onComplete), text, 1);
    engine::RectTransform* hand = HandImage.Get();
    if (hand) hand->transform().SetLocalScale(_initialScale);
    if (HasInputController()) InputController::PointerDown.Add(this, &HoldTutorial::OnPointerDown);
    engine::RectTransform* point = holdPoint.Get();
    // Without a hand or a hold point just the animation is missing; the subscription above still
    // lets a press end the hint.
    if (!hand || !point) return;
    float u = 1 / speedMultiplier;
    auto linear = [](engine::Tween t) { return t.SetEase(engine::Ease::Linear); };
    // One round: the hand shrinks, then the point swells, then both return together. At multiplier
    // 2, u is 0.5 and the steps last 0.45, 0.45 and 0.3 seconds; the 0.5 delay is not scaled. The
    // sequence has the hand's transform as its target, so the kill on the hand in the base class
    // stops the point's part as well.
    engine::TweenManager::Current()
        .NewSequence()
        .Append(linear(engine::DoScale(hand->transform(), _initialScale * 0.9f, 0.9f * u)))
        .Append(linear(engine::DoScale(point->transform(), _initialScale * 1.5f, 0.9f * u)))
        .Append(linear(engine::DoScale(hand->transform(), _initialScale, 0.6f * u).SetDelay(0.5f)))
        .Join(linear(engine::DoScale(point->transform(), _initialScale, 0.6f * u).SetDelay(0.5f)))
        .SetTarget(&hand->transform())
        .SetLoops(-1, engine::LoopType::Restart);
}

void HoldTutorial::OnPointerDown(engine::Vector2) {
    Unsubscribe();
    OnFinish();
    if (engine::RectTransform* hand = HandImage.Get()) hand->transform().SetLocalScale(_initialScale);
}

void HoldTutorial::Unsubscribe() {
    InputController::PointerDown.Remove(this, &HoldTutorial::OnPointerDown);
}

void DragTutorial::Animate(Action onComplete, const std::string& text, float speedMultiplier) {
    engine::RectTransform* hand = HandImage.Get();
    std::vector<Vector3> path;
    for (auto& p : _pathTransforms)
        if (engine::Transform* t = p.Get()) path.push_back(t->LocalPosition());  // siblings of the hand
    // The hand is put at the start of the path before the base call shows the object, so it is not
    // seen at its old place first.
    if (hand && !path.empty()) hand->transform().SetLocalPosition(path.front());
    TutorialBase::Animate(std::move(onComplete), text, 1);
    (void)speedMultiplier;  // the drag hint keeps its own pace
    if (HasInputController()) InputController::DragBegin.Add(this, &DragTutorial::OnDragBegin);
    // Each round takes one second and then jumps back to the first point. Empty path entries were
    // left out above, and with none left the hand stays still.
    if (hand && !path.empty())
        engine::DoLocalPath(hand->transform(), path, 1.0f, engine::PathType::Linear, 10)
            .SetEase(engine::Ease::Linear)
            .SetLoops(-1, engine::LoopType::Restart);
}

// Listens to the begin of a drag and not to the press, so a mere tap leaves this hint on screen.
void DragTutorial::OnDragBegin(Vector3) {
    Unsubscribe();
    OnFinish();
}

void DragTutorial::Unsubscribe() {
    InputController::DragBegin.Remove(this, &DragTutorial::OnDragBegin);
}

}  // namespace Game::Scripts::Tutorials
