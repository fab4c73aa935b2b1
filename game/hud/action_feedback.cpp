/*
 * Turns static game events into short visual beats. Enabling subscribes the handlers and disabling
 * removes them; each handler checks what it was given, then starts tweens, particles, words or
 * pooled looks. Beats for characters other than the player share a small per-frame allowance, kept
 * by Afford and used by Looks, Squash and the eater's swell. _hopping marks the winner's body from
 * a won match until the next match starts, and keeps other beats from killing its endless hop.
 */
#include "game/hud/action_feedback.h"

#include "engine/core/frame_hooks.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/canvas.h"
#include "framework/ui/kes_world_label.h"
#include "game/bodies/body_behaviour.h"
#include "game/characters/character_controller.h"
#include "game/characters/match_controller.h"
#include "game/input/input_controller.h"
#include "game/level_objects/base_collectable_behaviour.h"
#include "game/level_objects/ijump_target.h"
#include "plugins/pool/object_pool_extensions.h"

namespace Game::Scripts::UI {

using Characters::CharacterController;
using Controllers::InputController;
using Controllers::MatchController;
using LevelObjects::BaseCollectableBehaviour;

void ActionFeedback::OnEnable() {
    // Built on the first enable only; later enables reuse it. The holder is a child of this object
    // and is switched off before the looks receive it.
    if (!_looks) {
        engine::GameObject* holder = engine::GameObject::Create("Pooled looks", &transform());
        holder->SetActive(false);
        _looks.emplace(*holder);
    }
    // Each Add here has its matching Remove in OnDisable. A handler missing there would still be
    // called while this component is disabled.
    BaseCollectableBehaviour::AnyCollected.Add(this, &ActionFeedback::OnEaten);
    CharacterController::JumpedOn.Add(this, &ActionFeedback::OnJumpedOn);
    InputController::PointerDown.Add(this, &ActionFeedback::OnPointerDown);
    MatchController::MatchEnded.Add(this, &ActionFeedback::OnMatchEnded);
    MatchController::MatchStarted.Add(this, &ActionFeedback::OnMatchStarted);
    CharacterController::Landed.Add(this, &ActionFeedback::OnLanded);
    CharacterController::AnyEliminated.Add(this, &ActionFeedback::OnEliminated);
}

void ActionFeedback::OnDisable() {
    BaseCollectableBehaviour::AnyCollected.Remove(this, &ActionFeedback::OnEaten);
    CharacterController::JumpedOn.Remove(this, &ActionFeedback::OnJumpedOn);
    InputController::PointerDown.Remove(this, &ActionFeedback::OnPointerDown);
    MatchController::MatchEnded.Remove(this, &ActionFeedback::OnMatchEnded);
    MatchController::MatchStarted.Remove(this, &ActionFeedback::OnMatchStarted);
    CharacterController::Landed.Remove(this, &ActionFeedback::OnLanded);
    CharacterController::AnyEliminated.Remove(this, &ActionFeedback::OnEliminated);
}

// Null means "show nothing", so callers must test the result. The drawing check comes first, so an
// undrawn frame spends no allowance, and the player's beats skip Afford altogether. For others a
// successful call uses up a place: ask only when about to show something.
PooledLooks* ActionFeedback::Looks(bool player) {
    engine::FrameHooks* hooks = engine::FrameHooks::CurrentOrNull();
    if (!_looks || (hooks && !hooks->drawn)) return nullptr;
    return player || Afford() ? &*_looks : nullptr;
}

bool ActionFeedback::Afford() {
    // A crowd eats and lands many times a frame: a few beats a frame read as well, and cost little.
    int64_t frame = engine::Runtime::Current().clock().FrameCount();
    // The count restarts when the frame number changes. With a limit of 1, the first call in a
    // frame compares 0 with 1 and passes; the second compares 1 with 1 and fails.
    if (frame != _looksFrame) _looksFrame = frame, _looksStarted = 0;
    return _looksStarted++ < kLooksPerFrame;
}

void ActionFeedback::Squash(Bodies::BodyBehaviour& body, float amount) {
    // The hop is a tween on this same transform, so the kill below would end it. Testing for it
    // first also keeps the allowance unspent.
    if (_hopping.Get() == &body || (!body.IsPlayer() && !Afford())) return;
    engine::Transform& t = body.transform();
    engine::DoKill(t, true);
    // Opposite signs make the squash: 0.22 widens the body on x and z while pushing it down on y.
    engine::DoPunchScale(t, engine::Vector3{amount, -amount, amount}, 0.3f, 3, 0.4f);
}

void ActionFeedback::Burst(engine::ParticleEffect* original, engine::Vector3 at) {
    // The pooled copy is borrowed for the effect's own duration and replayed from the start, as it
    // may have been used before.
    if (!original) return;
    Plugins::OrvObjectPool::ObjectPoolExtensions::SpawnFor<engine::ParticleEffect>(
        original, at, original->duration, [](engine::ParticleEffect& e) { e.Replay(); });
}

void ActionFeedback::OnEaten(BaseCollectableBehaviour* item, engine::GameObject* eater) {
    if (item) {
        Burst(_eatPop.Get(), item->transform().Position() + engine::Vector3{0, 0.4f, 0});
    }
    // The eater may be missing or not a character; the item's burst has already played, and its
    // pop then counts as someone else's beat.
    auto* character = eater ? eater->GetComponent<CharacterController>() : nullptr;
    if (item)
        if (PooledLooks* looks = Looks(character && character->IsPlayer())) looks->Pop(*item);
    Bodies::BodyBehaviour* body = character ? character->Body() : nullptr;
    if (!body) return;
    // The body's own shape change is slow and small at play distance: a quick swell makes it read.
    if (_hopping.Get() == body || (!character->IsPlayer() && !Afford())) return;
    engine::Transform& t = body->transform();
    engine::DoKill(t, true);
    engine::DoPunchScale(t, engine::Vector3::One() * 0.18f, 0.3f, 4, 0.5f);
}

void ActionFeedback::OnJumpedOn(CharacterController* target, Characters::IJumpTarget* jumper) {
    if (!target || !jumper) return;
    // Knocked down: it thuds on the ground.
    if (PooledLooks* looks = Looks(target->IsPlayer() || jumper->IsPlayer()))
        looks->Ring(target->transform().Position(), 3.2f, {1, 1, 1, 0.7f});
    // Equal levels count as a squash: level 3 onto 3 throws stars, level 2 onto 3 says the word.
    if (jumper->Level() >= target->Level()) {
        Burst(_squashStars.Get(), target->transform().Position() + engine::Vector3{0, 1.2f, 0});
    } else {
        Say(kTooBig, {0.93f, 0.24f, 0.32f, 1}, target->transform());
    }
}

void ActionFeedback::Say(const char* word, engine::Color color, engine::Transform& over) {
    engine::GameObject* o = engine::GameObject::Create("Word");
    o->transform().SetPosition(over.Position() + engine::Vector3{0, 2.9f, 0});
    auto* label = o->AddComponent<KestroUI::KesWorldLabel>();
    label->SetText(word);
    label->SetColor(color);
    // The word starts 2.9 m above the character's position at this moment and rises to 3.7 m in a
    // second, without following it. Finishing the move destroys it; the reference covers an object
    // already gone by then.
    engine::DoMove(o->transform(), o->transform().Position() + engine::Vector3{0, 0.8f, 0}, 1.0f)
        .OnComplete([ref = engine::Ref<engine::GameObject>(o)] {
            if (engine::GameObject* g = ref.Get()) engine::Destroy(g);
        });
    engine::DoPunchScale(o->transform(), engine::Vector3::One() * 0.3f, 0.35f, 5);
}

void ActionFeedback::OnPointerDown(engine::Vector2 screen) {
    engine::Image* ripple = _ripple.Get();
    if (!ripple) return;
    engine::Canvas* canvas = ripple->canvas();
    // Touches arrive in screen pixels and the anchor wants canvas units: pixel 1080 at scale 2
    // becomes 540. Falling back to 1 avoids dividing by zero.
    float k = canvas && canvas->ScaleFactor() > 0 ? canvas->ScaleFactor() : 1;
    engine::Transform& t = ripple->transform();
    // Two kills, because the growth is tied to the transform and the fade to the image. An old
    // fade left running would switch the disc off in the middle of the new ripple.
    engine::DoKill(t);
    engine::TweenManager::Current().Kill(ripple);
    ripple->gameObject().SetActive(true);
    ripple->rectTransform().SetAnchoredPosition(screen / k);
    t.SetLocalScale(engine::Vector3::One() * 0.3f);
    ripple->SetColor({1, 1, 1, 0.55f});
    engine::DoScale(t, engine::Vector3::One(), 0.35f);
    engine::Ref<engine::Image> ref(ripple);
    engine::TweenManager::Current()
        .ToAlpha([ref] { return ref.IsAlive() ? ref->GetColor() : engine::Color(); },
                 [ref](engine::Color c) {
                     if (engine::Image* r = ref.Get()) r->SetColor(c);
                 },
                 0.0f, 0.35f)
        .SetTarget(ripple)
        .SetLink([ref] { return ref.IsAlive(); })
        .OnComplete([ref] {
            if (engine::Image* r = ref.Get()) r->gameObject().SetActive(false);
        });
}

void ActionFeedback::OnMatchStarted() {
    // Lets squashes and swells act again on a body that hopped for the last win.
    _hopping = {};
}

void ActionFeedback::OnMatchEnded(bool success) {
    if (!success) return;
    MatchController* match = engine::Runtime::Current().scene().FindFirstActive<MatchController>();
    CharacterController* player = match ? match->Player() : nullptr;
    Bodies::BodyBehaviour* body = player ? player->Body() : nullptr;
    if (!body) return;
    // On her feet, facing the finish shot, smiling and hopping for joy.
    player->StandUp(true);
    body->Cheer(true);
    _hopping = engine::Ref<Bodies::BodyBehaviour>(body);
    engine::Transform& t = body->transform();
    engine::DoKill(t, true);
    // Starts from the height left after the kill, rises 0.35 m in 0.22 s and comes back in the
    // same time. The loop has no end of its own; it runs until the body's tweens are killed.
    engine::DoLocalMoveY(t, t.LocalPosition().y + 0.35f, 0.22f)
        .SetEase(engine::Ease::OutQuad)
        .SetLoops(-1, engine::LoopType::Yoyo);
}

void ActionFeedback::OnLanded(CharacterController* character) {
    Bodies::BodyBehaviour* body = character ? character->Body() : nullptr;
    if (!body) return;
    // A hopping winner is skipped by Squash, yet still gets the ring below.
    Squash(*body, 0.22f);
    if (PooledLooks* looks = Looks(character->IsPlayer()))
        looks->Ring(character->transform().Position(), 2.2f, {1, 0.97f, 0.9f, 0.75f});
}

void ActionFeedback::OnEliminated(CharacterController* character) {
    if (!character || character->IsPlayer()) return;  // the player's loss has its own finish shot
    Bodies::BodyBehaviour* body = character->Body();
    engine::Color color = body ? body->AccentColor() : engine::Color::White();
    // The opacity is set here whatever the accent colour carries, so rings differ in hue but not
    // in strength.
    color.a = 0.85f;
    // The word is for what the player sees happen, not for every fall in a crowd.
    if (PooledLooks* looks = Looks(false)) {
        // Ring and word share one place in the allowance: of two enemies out in the same frame,
        // the second gets neither.
        looks->Ring(character->transform().Position(), 4.5f, color);
        Say(kOut, {1, 1, 1, 1}, character->transform());
    }
}

}  // namespace Game::Scripts::UI
