/*
 * Runs the girl's body at play time: animator parameters, the size of her bottom, the shaking
 * hips, IK weights, her smile and her colours. ReshapeButt is the meeting point for size changes;
 * it sets both meshes and moves the owner's sitting point to match. Tweens call it over time, and
 * a reshape asked for during a squish waits in a queue until the squish ends. Initialize records
 * the rest positions that later calls return to, so it must run before Move and Stop; Dispose ends
 * the tweens and drops what is queued.
 */
#include "game/bodies/gigi_body_behaviour.h"

#include <algorithm>
#include <bit>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_manager.h"

namespace Game::Scripts::Bodies {

using engine::Animator;
using engine::Ease;
using engine::TweenManager;

// Parameter names are hashed once and used as ids afterwards; the strings must match the
// parameters of the animator.
const int GigiBodyBehaviour::Running = Animator::StringToHash("Running");
const int GigiBodyBehaviour::StartJump = Animator::StringToHash("StartJump");
const int GigiBodyBehaviour::Standup = Animator::StringToHash("Standup");
const int GigiBodyBehaviour::StandupSmooth = Animator::StringToHash("StandupSmooth");
const int GigiBodyBehaviour::RunSpeed = Animator::StringToHash("RunSpeed");
const int GigiBodyBehaviour::FallDown = Animator::StringToHash("FallDown");
const int GigiBodyBehaviour::FallBackDown = Animator::StringToHash("FallBackDown");

void GigiBodyBehaviour::Configure(engine::Archive& a) {
    BodyBehaviour::Configure(a);
    a.Field("_skinnedMeshBody", _skinnedMeshBody).Field("_skinnedMeshCloth", _skinnedMeshCloth);
    a.Field("_hairSet", _hairSet).Field("_top", _top).Field("_bottom", _bottom).Field("_face", _face);
    a.Field("_leftHip", _leftHip).Field("_rightHip", _rightHip).Field("_polyIk", _polyIk);
}

// Ties a tween to this object by target and by a liveness check. The tween callbacks capture a
// bare `this`, so a tween that calls back into the body needs this link. Returns the same tween,
// for chaining.
template <class T>
T& GigiBodyBehaviour::Own(T& tween) {
    tween.SetTarget(this).SetLink([self = engine::Ref<GigiBodyBehaviour>(this)] { return self.IsAlive(); });
    return tween;
}

void GigiBodyBehaviour::Initialize(BodyOwner* owner) {
    BodyBehaviour::Initialize(owner);
    ReshapeButt(0);
    ToggleIkSmooth(All, false, 0.01f, true);
    Cheer(false);
    engine::Transform* seat = owner ? owner->SittingPoint() : nullptr;
    _initialSittingPointPosition = seat ? seat->LocalPosition() : engine::Vector3{};
    // The way the seat travels from weight 0 to weight 1: at 0.5 it is halfway to the target
    // position.
    _squishDirection = _targetSittingPointPosition - _initialSittingPointPosition;
    // StopHips puts the hips back here, so these must be read while the hips are at rest and not
    // in mid-shake.
    if (auto* hip = _leftHip.Get()) _initLeftHipPosition = hip->LocalPosition();
    if (auto* hip = _rightHip.Get()) _initRightHipPosition = hip->LocalPosition();
}

// Queued reshapes are discarded and their callbacks are not called.
void GigiBodyBehaviour::Dispose() {
    BodyBehaviour::Dispose();
    _buttReshapeTweener.Kill();
    _squishTweener.Kill();
    _squishSwellTweener.Kill();
    _reshapesAfterSquish.clear();
    for (auto& tween : _ikTweeners) {
        if (tween) tween->Kill();
        tween.reset();
    }
    // The hip shake loops forever: a disposed body must not keep it.
    if (_hipsMoving) StopHips(), _hipsMoving = false;
}

void GigiBodyBehaviour::UpdateRunSpeed(float multiplier) {
    if (auto* a = Animator()) a->SetFloat(RunSpeed, multiplier);
}

void GigiBodyBehaviour::Move() {
    // The flag keeps repeated calls from stacking a second endless shake on the same hips.
    if (!_hipsMoving) {
        MoveHips();
        _hipsMoving = true;
    }
    if (auto* a = Animator()) a->SetBool(Running, true);
}

void GigiBodyBehaviour::Stop() {
    if (_hipsMoving) {
        StopHips();
        _hipsMoving = false;
    }
    if (auto* a = Animator()) a->SetBool(Running, false);
}

// Fades the IK of all limbs in over 0.5; StandUp and FallBack fade it out again.
void GigiBodyBehaviour::Jump() {
    if (auto* a = Animator()) a->SetTrigger(StartJump);
    ToggleIkSmooth(All, true, 0.5f, true);
}

// The choice of trigger is the one effect of `smooth`; the IK goes off almost at once either way.
void GigiBodyBehaviour::StandUp(bool smooth) {
    if (auto* a = Animator()) a->SetTrigger(smooth ? StandupSmooth : Standup);
    ToggleIkSmooth(All, false, 0.01f, true);
}

// Leaves the IK weights as they are, unlike FallBack.
void GigiBodyBehaviour::Fall() {
    if (auto* a = Animator()) a->SetTrigger(FallDown);
}

void GigiBodyBehaviour::FallBack() {
    if (auto* a = Animator()) a->SetTrigger(FallBackDown);
    ToggleIkSmooth(All, false, 0.2f, true);
}

// Moves the seat and the stored weight but not the meshes; ReshapeButt is the call that changes
// the shape as well.
void GigiBodyBehaviour::SetSquishValue(float value) {
    _currentButtWeight = std::clamp(value, 0.0f, 1.0f);
    UpdateSittingPointPosition(_currentButtWeight);
}

// A quarter per level: level 1 gives 0.25, level 4 gives 1, and higher levels stay at 1. Negative
// levels give 0.
float GigiBodyBehaviour::GetButtValue(int level) {
    return std::clamp(float(level) * 0.25f, 0.0f, 1.0f);
}

// Eases to the level's size, or waits if a squish is playing.
void GigiBodyBehaviour::ApplyUpgrade(int level) {
    ReshapeButtSmooth(GetButtValue(level), nullptr);
}

void GigiBodyBehaviour::ReshapeButt(float value) {
    float weight = std::clamp(value, 0.0f, 1.0f);
    // The stored weight is clamped although the meshes are not: a value of 1.1 stores 1 and shows
    // as 110. Later tweens start from the stored weight.
    _currentButtWeight = weight;
    UpdateSittingPointPosition(weight);
    // The meshes take the unclamped value: an elastic overshoot is meant to show.
    if (auto* body = _skinnedMeshBody.Get()) body->SetBlendShapeWeight(ButtIndex, value * 100);
    if (auto* cloth = _skinnedMeshCloth.Get()) cloth->SetBlendShapeWeight(ClothButtIndex, value * 100);
}

void GigiBodyBehaviour::UpdateSittingPointPosition(float value) {
    BodyOwner* owner = Owner();
    if (engine::Transform* seat = owner ? owner->SittingPoint() : nullptr)
        seat->SetLocalPosition(_initialSittingPointPosition + _squishDirection * value);
}

void GigiBodyBehaviour::ReshapeButtSmooth(float value, std::function<void()> onCompleted) {
    // The swell counts as the squish: a reshape started under it would be undone when the squish springs
    // back to the weight it had before.
    bool squishing = (_squishTweener.IsActive() && _squishTweener.IsPlaying()) ||
                     (_squishSwellTweener.IsActive() && _squishSwellTweener.IsPlaying());
    if (squishing) {
        // Kept with its callback and started when the squish completes.
        _reshapesAfterSquish.emplace_back(value, std::move(onCompleted));
        return;
    }
    // One reshape at a time: a new one replaces the old and goes on from the stored weight, so two
    // tweens never pull at the meshes from here.
    _buttReshapeTweener.Kill();
    _buttReshapeTweener =
        TweenManager::Current()
            .Value<float>(_currentButtWeight, value, 0.5f, [this](float v) { ReshapeButt(v); })
            .SetEase(Ease::OutElastic);
    Own(_buttReshapeTweener);
    if (onCompleted) _buttReshapeTweener.OnComplete(std::move(onCompleted));
}

// Swells, squashes flat `count` times over, then springs back. From weight 0.25 with a count of 3:
// up to 0.5 in 0.2, then 0.5 to 0, 0 to 0.5 and 0.5 to 0 at 0.5 each, and an elastic return to
// 0.25. With an even count the return starts from the peak instead of from 0. Counts below 1 run
// as 1.
void GigiBodyBehaviour::SquishButt(int count, std::function<void()> onComplete) {
    count = std::max(1, count);
    _squishTweener.Kill();
    _squishSwellTweener.Kill();
    _reshapesAfterSquish.clear();
    float old = _currentButtWeight;
    // A small bottom is first swollen to 0.5 so that there is something to squash; a weight of
    // 0.75 is its own peak.
    float peak = std::max(old, 0.5f);
    auto& tweens = TweenManager::Current();
    _squishSwellTweener =
        tweens.Value<float>(_currentButtWeight, peak, 0.2f, [this](float v) { ReshapeButt(v); });
    Own(_squishSwellTweener)
        .OnComplete([this, &tweens, count, old, peak, onComplete = std::move(onComplete)] {
            // The swell has ended, so its handle is emptied and the squish becomes the one that
            // ReshapeButtSmooth finds playing.
            _squishSwellTweener = {};
            _squishTweener = tweens.Value<float>(peak, 0.0f, 0.5f, [this](float v) { ReshapeButt(v); })
                                 .SetLoops(count, engine::LoopType::Yoyo);
            Own(_squishTweener).OnComplete([this, old, onComplete] {
                // Cleared first: the springs below must start now, not wait on the squish that is ending.
                _squishTweener = {};
                // Moved to a local first, because onComplete may call back into this object and
                // change the member while the loop below would be reading it.
                auto queued = std::move(_reshapesAfterSquish);
                _reshapesAfterSquish.clear();
                if (onComplete) onComplete();
                ReshapeButtSmooth(old, nullptr);
                // Runs after the return to the old weight and in the order of asking. Each call
                // replaces the tween before it, so the body settles on the last value asked for.
                for (auto& [value, done] : queued) ReshapeButtSmooth(value, std::move(done));
            });
        });
}

// Loops without end (-1), so it must be paired with StopHips. A missing hip is skipped.
void GigiBodyBehaviour::MoveHips() {
    for (auto* hip : {_rightHip.Get(), _leftHip.Get()}) {
        if (!hip) continue;
        engine::DoShakePosition(*hip, 0.5f, {0.06f, 0.06f, 0.06f}, 10, 90, false, true)
            .SetEase(Ease::OutElastic)
            .SetLoops(-1, engine::LoopType::Restart);
    }
}

void GigiBodyBehaviour::StopHips() {
    if (auto* hip = _rightHip.Get()) {
        // Killing the shake leaves the hip wherever it was at that moment, hence the reset to the
        // rest position. The kill goes by transform, so it reaches other tweens on that hip too.
        engine::DoKill(*hip);
        hip->SetLocalPosition(_initRightHipPosition);
    }
    if (auto* hip = _leftHip.Get()) {
        engine::DoKill(*hip);
        hip->SetLocalPosition(_initLeftHipPosition);
    }
}

// `index` matters to hair alone and `color` to the top and bottom alone; other parts are ignored.
void GigiBodyBehaviour::SetBodyPartAppearance(Models::EnemyParts enemyParts, int index, engine::Color color) {
    switch (enemyParts) {
        case Models::EnemyParts::Bottom:
            ChooseBottom(color);
            break;
        case Models::EnemyParts::Top:
            ChooseTop(color);
            break;
        case Models::EnemyParts::Hair:
            ChooseHair(index);
            break;
    }
}

void GigiBodyBehaviour::ChooseHair(int index) {
    // Checked before anything is switched off, so a bad index leaves the present hair on.
    if (index < 0 || index >= GetHairSet()) {
        engine::Log::Error("GigiBodyBehaviour: no hair variant " + std::to_string(index) + " (the body has " +
                           std::to_string(GetHairSet()) + ")");
        return;
    }
    // Hides the whole set first, so it does not need to know which variant was showing.
    for (auto& hair : _hairSet)
        if (auto* o = hair.Get()) o->SetActive(false);
    if (auto* o = _hairSet[index].Get()) o->SetActive(true);
}

void GigiBodyBehaviour::Cheer(bool happy) {
    engine::SkinnedMeshRenderer* face = _face.Get();
    // A face mesh without the smile shape is left alone.
    if (!face || face->BlendShapeCount() <= FaceSmileIndex) return;
    // The smile tween has the face as its target, so this stops an earlier one before it can
    // overwrite the weight set below.
    engine::TweenManager::Current().Kill(face);
    if (!happy) {
        face->SetBlendShapeWeight(FaceSmileIndex, 0);
        return;
    }
    engine::Ref<engine::SkinnedMeshRenderer> ref(face);
    // Eases in from the present weight over 0.25, whereas the smile is dropped at once. The
    // callback and the link go through `ref`, so the tween does not depend on the face outliving
    // it.
    engine::TweenManager::Current()
        .Value(face->GetBlendShapeWeight(FaceSmileIndex), 100.0f, 0.25f,
               [ref](float w) {
                   if (engine::SkinnedMeshRenderer* f = ref.Get()) f->SetBlendShapeWeight(FaceSmileIndex, w);
               })
        .SetTarget(face)
        .SetLink([ref] { return ref.IsAlive(); });
}

// Follows the top's current colour, and falls back to the base class when there is no top.
engine::Color GigiBodyBehaviour::AccentColor() const {
    auto* top = _top.Get();
    return top ? top->GetColor() : BodyBehaviour::AccentColor();
}

void GigiBodyBehaviour::ChooseTop(engine::Color color) {
    if (auto* top = _top.Get()) top->material().color = color;
}

void GigiBodyBehaviour::ChooseBottom(engine::Color color) {
    if (auto* bottom = _bottom.Get()) bottom->material().color = color;
}

void GigiBodyBehaviour::ToggleIk(IkTarget ikTarget, bool toggle) {
    ToggleIkSmooth(ikTarget, toggle, 0.01f, true);
}

// `ikTarget` is a set of flags, and each flagged limb gets its own tween from its present weight
// to 0 or 1. Limbs can thus be switched separately, and a toggle reversed halfway turns back from
// where it is without a jump.
void GigiBodyBehaviour::ToggleIkSmooth(IkTarget ikTarget, bool toggle, float duration, bool rotateWeight) {
    PolyIk* ik = _polyIk.Get();
    if (!ik) return;
    float goal = toggle ? 1.0f : 0.0f;
    auto& tweens = TweenManager::Current();
    auto ref = engine::Ref<PolyIk>(ik);
    for (IkTarget limb : {LeftHand, RightHand, LeftFoot, RightFoot, Head}) {
        if (!(ikTarget & limb)) continue;
        // The position of the limb's bit is its slot: a flag of value 4 lands in slot 2. This
        // needs single-bit flags and a slot for each of them.
        std::optional<engine::Tween>& running =
            _ikTweeners[static_cast<size_t>(std::countr_zero(unsigned(limb)))];
        // Stops the limb's earlier fade, or two tweens would write the same weight in opposite
        // directions.
        if (running) {
            running->Kill();
            running.reset();
        }
        float start = 0;
        std::function<void(float)> write;
        // `rotateWeight` counts for the hands; the feet take their rotation weight along in any
        // case.
        switch (limb) {
            case LeftHand:
                start = ik->leftHandWeight;
                write = [ref, rotateWeight](float v) {
                    ref->leftHandWeight = v;
                    if (rotateWeight) ref->rotationWeightLeftHand = v;
                };
                break;
            case RightHand:
                start = ik->rightHandWeight;
                write = [ref, rotateWeight](float v) {
                    ref->rightHandWeight = v;
                    if (rotateWeight) ref->rotationWeightRightHand = v;
                };
                break;
            case LeftFoot:
                start = ik->leftFootWeight;
                write = [ref](float v) { ref->leftFootWeight = ref->rotationWeightLeftFoot = v; };
                break;
            case RightFoot:
                start = ik->rightFootWeight;
                write = [ref](float v) { ref->rightFootWeight = ref->rotationWeightRightFoot = v; };
                break;
            // The head, the one limb left in the loop's list. Its three look-at weights move
            // together.
            default:
                start = ik->lookAtWeight;
                write = [ref](float v) {
                    ref->lookAtHeadWeight = ref->lookAtWeight = ref->LookAtEyesWeight = v;
                };
                break;
        }
        engine::Tween t = tweens.Value<float>(start, goal, duration, std::move(write));
        // The writers reach through `ref` without a check, so the link must watch the IK component
        // as well as this body.
        Own(t).SetLink(
            [self = engine::Ref<GigiBodyBehaviour>(this), ref] { return self.IsAlive() && ref.IsAlive(); });
        running = t;
    }
}

}  // namespace Game::Scripts::Bodies
