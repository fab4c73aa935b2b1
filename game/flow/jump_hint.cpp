/*
 * Polls the match every frame and moves through three states for each level: waiting for a lock,
 * showing the hint, and done. The level, player, ring and tutorial controller are looked up afresh
 * each time, and the frame is skipped if one is absent.
 */
#include "game/flow/jump_hint.h"

#include "engine/runtime/runtime.h"
#include "game/characters/char_state.h"
#include "game/characters/match_controller.h"
#include "game/characters/player_controller.h"
#include "game/data/player_data.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/input/tutorial_controller.h"
#include "game/ui/indicator_behaviour.h"

namespace Game::Scripts::Behaviours {

void JumpHint::Update() {
    BumpaLevelBehaviour* level = BumpaLevelBehaviour::Current();
    if (level != _level.Get()) {
        _level = level;
        // A different level makes the hint available again.
        _given = _showing = false;
    }
    Controllers::MatchController* match = level ? level->MatchController() : nullptr;
    Characters::CharacterController* character = match ? match->Player() : nullptr;
    // The cast is repeated only when the player object changes.
    if (_playerSeen.Get() != character) {
        _playerSeen = character;
        _player = dynamic_cast<Characters::PlayerController*>(character);
    }
    // `_player` is a raw pointer, so it is used only while the match still reports a living
    // character.
    Characters::PlayerController* player = character ? _player : nullptr;
    UI::IndicatorBehaviour* ring = player ? player->Indicator() : nullptr;
    auto* tutorials = Controllers::TutorialController::Instance();
    if (!ring || !tutorials) return;
    if (_showing) {
        // A run past a target unlocks the ring at once: the hint waits a moment for the next one.
        _unlockedFor = ring->IsLocked() ? 0 : _unlockedFor + engine::Runtime::Current().clock().DeltaTime();
        // The timer restarts at each lock: 1.5 s without a target, a lock, then 1.5 s more keeps
        // the hint, while 2.1 s in one stretch ends it.
        if (_unlockedFor > kPatience || player->State() == Characters::CharState::Jumping ||
            match->IsEnded()) {
            _showing = false;
            if (tutorials->IsActive()) tutorials->StopActiveTutorial();
        }
        return;
    }
    if (_given || Models::PlayerData::Instance().PlayerLevel() != 1) return;
    // An active tutorial, such as the drag hint, holds this one back without using it up; `_given`
    // is still false, so the next frame tries again.
    if (!match->IsStarted() || match->IsEnded() || !ring->IsLocked() || tutorials->IsActive()) return;
    _given = _showing = true;
    _unlockedFor = 0;
    tutorials->Play(Controllers::TutorialType::Tap, {}, kText, 1);
}

}  // namespace Game::Scripts::Behaviours
