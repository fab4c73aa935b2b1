#include "game/flow/match_controller.h"

#include "engine/core/log.h"
#include "game/characters/character_controller.h"
#include "game/characters/character_spawner.h"

namespace Game::Scripts::Controllers {

void MatchController::Configure(engine::Archive& a) {
    a.Field("_spawner", _spawner);
}

Characters::CharacterController* MatchController::Player() const {
    return _player.Get();
}

void MatchController::Initialize(int enemiesCount) {
    _enemiesCount = enemiesCount;
    _matchEnded = false;
    _matchStarted = false;
    if (Characters::CharacterSpawner* spawner = _spawner.Get()) {
        _player = spawner->CreatePlayer();
        _enemies.clear();
        for (auto* e : spawner->CreateEnemies(_enemiesCount)) _enemies.emplace_back(e);
    }
    if (Characters::CharacterController* player = _player.Get()) player->Initialize();
    for (auto& enemy : _enemies)
        if (Characters::CharacterController* e = enemy.Get()) e->Initialize();
}

void MatchController::StartMatch() {
    if (_matchStarted) return;
    _matchStarted = true;
    MatchStarted.Raise();
    engine::Log::Info("Match started");
}

void MatchController::CompleteMatch(bool success) {
    if (_matchEnded) return;
    _matchEnded = true;
    MatchEnded.Raise(success);
    engine::Log::Info("Match ended");
}

void MatchController::Dispose() {
    if (Characters::CharacterController* player = _player.Get()) player->Dispose();
    for (auto& enemy : _enemies)
        if (Characters::CharacterController* e = enemy.Get()) e->Dispose();
    _player.Reset();
    _enemies.clear();
}

}  // namespace Game::Scripts::Controllers
