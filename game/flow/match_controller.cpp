/*
 * Runs one match from spawning to result. Initialize has the spawner create the characters,
 * initializes them and listens for their eliminations; StartMatch is a separate step for the
 * caller. The eliminations decide the result through CompleteMatch, whose flag lets only the first
 * one count. Dispose must come before another Initialize, because PrepareCompetitors forgets the
 * old characters and their handlers could then no longer be removed.
 */
#include "game/flow/match_controller.h"

#include "engine/core/log.h"
#include "game/characters/character_controller.h"
#include "game/characters/character_spawner.h"

namespace Game::Scripts::Controllers {

using Characters::CharacterController;

void MatchController::Configure(engine::Archive& a) {
    a.Field("_spawner", _spawner);
}

CharacterController* MatchController::Player() const {
    return _player.Get();
}

void MatchController::Initialize(int enemiesCount) {
    _enemiesCount = enemiesCount;
    _matchEnded = false;
    _matchStarted = false;
    PrepareCompetitors();
    if (CharacterController* player = _player.Get()) player->Initialize();
    for (auto& enemy : _enemyRefs)
        if (CharacterController* e = enemy.Get()) e->Initialize();
    // Listening starts after every character is initialized, so an elimination raised during that
    // setup would not reach the match.
    RegisterEvents();
}

void MatchController::PrepareCompetitors() {
    _player.Reset();
    _enemyRefs.clear();
    Characters::CharacterSpawner* spawner = _spawner.Get();
    // Without a spawner the match has no player and no enemies, and the rest of Initialize passes
    // over them.
    if (!spawner) {
        engine::Log::Error("The match of '" + Name() + "' has no CharacterSpawner");
        return;
    }
    _player = spawner->CreatePlayer();
    for (CharacterController* e : spawner->CreateEnemies(_enemiesCount)) _enemyRefs.emplace_back(e);
}

std::vector<CharacterController*> MatchController::ActiveEnemies() const {
    std::vector<CharacterController*> out;
    // Skips enemies whose object is gone as well as eliminated ones.
    for (auto& enemy : _enemyRefs)
        if (CharacterController* e = enemy.Get(); e && !e->IsEliminated()) out.push_back(e);
    return out;
}

void MatchController::StartMatch() {
    if (_matchStarted) return;
    _matchStarted = true;
    MatchStarted.Raise();
    engine::Log::Info("Match started");
}

void MatchController::CompleteMatch(bool success) {
    if (_matchEnded) return;
    // Set before the event, so a listener that causes another elimination cannot end the match
    // twice. If the player falls first, a later fall of the last enemy does not turn the loss into
    // a win.
    _matchEnded = true;
    MatchEnded.Raise(success);
    engine::Log::Info("Match ended");
}

void MatchController::OnPlayerEliminated(CharacterController* /*character*/) {
    CompleteMatch(false);
}

void MatchController::OnEnemyEliminated(CharacterController* /*character*/) {
    // With three enemies, the first two eliminations find someone standing and return; the third
    // finds nobody and wins. This relies on IsEliminated being true already when Eliminated is
    // raised.
    for (auto& enemy : _enemyRefs)
        if (CharacterController* e = enemy.Get(); e && !e->IsEliminated()) return;
    CompleteMatch(true);
}

void MatchController::Dispose() {
    if (CharacterController* player = _player.Get()) player->Dispose();
    for (auto& enemy : _enemyRefs)
        if (CharacterController* e = enemy.Get()) e->Dispose();
    UnregisterEvents();
}

void MatchController::RegisterEvents() {
    if (CharacterController* player = _player.Get())
        player->Eliminated.Add(this, &MatchController::OnPlayerEliminated);
    for (auto& enemy : _enemyRefs)
        if (CharacterController* e = enemy.Get())
            e->Eliminated.Add(this, &MatchController::OnEnemyEliminated);
    _registered = true;
}

void MatchController::UnregisterEvents() {
    // Makes a repeated Dispose, or one before Initialize, skip the removal.
    if (!_registered) return;
    _registered = false;
    if (CharacterController* player = _player.Get())
        player->Eliminated.Remove(this, &MatchController::OnPlayerEliminated);
    for (auto& enemy : _enemyRefs)
        if (CharacterController* e = enemy.Get())
            e->Eliminated.Remove(this, &MatchController::OnEnemyEliminated);
}

}  // namespace Game::Scripts::Controllers
