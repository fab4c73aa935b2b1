/*
 * Sums earned points into one combo and shows it on a child label that fades in, bumps on each
 * change and fades out after a pause. Points arrive through the PointEarned event or the keypad,
 * and both go through ChangedEarnedPop, which adds to _comboPop and restarts the timer. Update
 * runs that timer down, starts the fade-out and resets the combo. Fades are tweens targeted at the
 * label and moves are tweens on its transform, so each kind is killed separately.
 */
#include "game/hud/floating_text_behaviour.h"

#include "engine/platform/input.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_manager.h"
#include "engine/visuals/camera.h"
#include "game/characters/character_controller.h"

namespace Game::Scripts::UI {

using Characters::CharacterController;
using engine::Vector3;

void FloatingTextBehaviour::Awake() {
    _mainCam = engine::Camera::main();
    CharacterController::PointEarned.Add(this, &FloatingTextBehaviour::OnPointEarned);
}

void FloatingTextBehaviour::OnDestroy() {
    CharacterController::PointEarned.Remove(this, &FloatingTextBehaviour::OnPointEarned);
    if (auto* label = _textEarnedPop.Get()) engine::TweenManager::Current().Kill(label);
}

// The resting position and scale are read here, before a pop can move the label. Points that
// arrive between Awake and Start find no label and are dropped.
void FloatingTextBehaviour::Start() {
    _textEarnedPop = gameObject().GetComponentInChildren<KestroUI::KesWorldLabel>(true);
    if (auto* label = _textEarnedPop.Get()) {
        label->SetText("");
        _defaultPos = label->transform().LocalPosition();
        _orginalScale = label->transform().LocalScale();
    }
}

void FloatingTextBehaviour::OnPointEarned(int amount) {
    ChangedEarnedPop(amount);
}

void FloatingTextBehaviour::ChangedEarnedPop(int amount) {
    KestroUI::KesWorldLabel* label = _textEarnedPop.Get();
    if (!label) return;
    engine::Transform& t = label->transform();
    engine::TweenManager& tweens = engine::TweenManager::Current();
    if (_first) {
        // The combo begins now, not when its fade-in ends: a fade-in still running when the text fades
        // out would otherwise mark the next combo as a continuation, and it would stay invisible.
        _first = false;
        tweens.Kill(label);
        engine::Ref<KestroUI::KesWorldLabel> ref(label);
        tweens
            .To([ref] { return ref ? ref->Alpha() : 0.0f; },
                [ref](float a) {
                    if (ref) ref->SetAlpha(a);
                },
                1.0f, _tweenDuration)
            .SetTarget(label);
        // The last combo's drift may still be running; it has to stop before the label is put
        // back, or it would carry the new text away.
        engine::DoKill(t);
        t.SetLocalPosition(_defaultPos);
    }
    // Gains and losses share one sum: +3 followed by -5 shows "-2" in red. A sum of zero takes the
    // other branch and shows "+0" in green.
    _comboPop += amount;
    if (_comboPop < 0) {
        label->SetColor({1, 0.2f, 0.25f, label->Alpha()});
        label->SetText("-" + std::to_string(-_comboPop));
    } else {
        label->SetColor({0.25f, 0.9f, 0.35f, label->Alpha()});
        label->SetText("+" + std::to_string(_comboPop));
        engine::DoRewind(t, true);
    }
    // Built from the stored scale, not the current one, so that quick successive bumps do not add
    // up: a scale of 1 goes to 1.2 and back to 1.
    engine::Vector3 big = _orginalScale + Vector3{0.2f, 0.2f, 0.2f};
    tweens.NewSequence()
        .Append(engine::DoScale(t, big, 0.1f).SetEase(engine::Ease::Linear))
        .Append(engine::DoScale(t, _orginalScale, 0.1f).SetEase(engine::Ease::Linear));
    _remainingTime = _defaultRemainingTime;
    _timer = true;
}

void FloatingTextBehaviour::Update() {
    if (_timer) {
        _remainingTime -= engine::Runtime::Current().clock().DeltaTime();
        if (_remainingTime <= 0) {
            _timer = false;
            if (KestroUI::KesWorldLabel* label = _textEarnedPop.Get()) {
                engine::Ref<KestroUI::KesWorldLabel> ref(label);
                // The stay of 0.6 s is shorter than the 0.75 s fade-in, so after a single change
                // the fade-in is still running and would pull against the fade-out.
                engine::TweenManager::Current().Kill(label);
                engine::TweenManager::Current()
                    .To([ref] { return ref ? ref->Alpha() : 0.0f; },
                        [ref](float a) {
                            if (ref) ref->SetAlpha(a);
                        },
                        0.0f, _tweenDuration)
                    .SetTarget(label);
                // The sign of the sum picks the direction, down for a loss and up otherwise, so
                // this has to be read before _comboPop is cleared below.
                float drift = _comboPop < 0 ? -0.5f : 0.5f;
                engine::DoLocalMoveY(label->transform(), _defaultPos.y + drift, _tweenDuration);
            }
            _comboPop = 0;
            _first = true;
        }
    }
    if (!engine::Input::HasKeyboard()) return;
    if (engine::Input::GetKeyDown(engine::KeyCode::KeypadPlus))
        ChangedEarnedPop(1);
    else if (engine::Input::GetKeyDown(engine::KeyCode::KeypadMinus))
        ChangedEarnedPop(-1);
}

}  // namespace Game::Scripts::UI
