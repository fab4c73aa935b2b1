#include "game/characters/character_controller.h"

#include "game/flow/match_controller.h"

namespace Game::Scripts::Characters {

using Controllers::MatchController;

void CharacterController::RegisterEvents() {
    if (_registered) return;
    _registered = true;
    MatchController::MatchStarted.Add(this, &CharacterController::OnMatchStarted);
    MatchController::MatchEnded.Add(this, &CharacterController::OnMatchEnded);
}

void CharacterController::UnregisterEvents() {
    if (!_registered) return;
    _registered = false;
    MatchController::MatchStarted.Remove(this, &CharacterController::OnMatchStarted);
    MatchController::MatchEnded.Remove(this, &CharacterController::OnMatchEnded);
}

}  // namespace Game::Scripts::Characters
