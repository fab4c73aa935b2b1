/*
 * On drawn frames, places a character's label over its head bone, decides whether it shows and
 * paints its size plate. Awake finds the character among the ancestors and the animator below that
 * character; LateUpdate then reads level and state afresh, so no event has to announce a change.
 */
#include "game/characters/size_badge.h"

#include <string>

#include "engine/core/frame_hooks.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "game/characters/character_controller.h"
#include "game/characters/player_controller.h"

namespace Game::Scripts::Characters {

engine::Color SizeBadge::Compare(int level, int playerLevel) {
    if (level < playerLevel) return kLighter;
    return level == playerLevel ? kAsHeavy : kHeavier;
}

void SizeBadge::Awake() {
    _label = GetComponent<KestroUI::KesWorldLabel>();
    // The walk starts at the parent and ends at the nearest character; with none above, LateUpdate
    // does nothing.
    for (engine::Transform* t = transform().Parent(); t && !_owner; t = t->Parent())
        _owner = t->GetComponent<CharacterController>();
    if (CharacterController* owner = _owner.Get())
        _animator = owner->gameObject().GetComponentInChildren<engine::Animator>(true);
}

CharacterController* SizeBadge::Player() {
    // The kept player counts only while active; otherwise the scene is searched again, and the
    // result may be null.
    if (CharacterController* p = _player.Get(); p && p->gameObject().ActiveInHierarchy()) return p;
    _player = engine::Runtime::Current().scene().FindFirstActive<PlayerController>();
    return _player.Get();
}

void SizeBadge::LateUpdate() {
    if (!engine::FrameHooks::Drawn()) return;  // what it changes is only seen
    KestroUI::KesWorldLabel* label = _label.Get();
    CharacterController* owner = _owner.Get();
    if (!label || !owner) return;
    // The offset grows with the character: 0.55 at a scale of 2 lifts the label by 1.1.
    if (engine::Animator* animator = _animator.Get())
        if (engine::Transform* head = animator->GetBoneTransform(engine::HumanBodyBones::Head))
            transform().SetPosition(head->Position() +
                                    engine::Vector3{0, _aboveHead * owner->transform().LossyScale().y, 0});
    CharState state = owner->State();
    // Someone sitting on it means a squash is under way: the name would cover the two of them.
    engine::Transform* seat = owner->SittingPoint();
    bool squashed = seat && seat->ChildCount() > 0;
    label->SetHidden(squashed || owner->IsEliminated() || state == CharState::Dead ||
                     state == CharState::Eliminated);
    int level = owner->Level();
    CharacterController* player = owner->IsPlayer() ? owner : Player();
    // The player's own plate takes no comparison colour, and kOwn also serves while no player is
    // found.
    engine::Color plate = owner->IsPlayer() || !player ? kOwn : Compare(level, player->Level());
    // Sizes count from 1 for the player; the bodies count their upgrades from 0.
    label->SetBadge(std::to_string(level + 1), plate);
}

}  // namespace Game::Scripts::Characters
