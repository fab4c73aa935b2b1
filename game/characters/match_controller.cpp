/*
 * Carries a match from spawning to the logged result line. Initialize clears the previous state,
 * has the spawner create the characters, initializes them and then subscribes to their events;
 * StartMatch stamps the start time and tells the listeners. Eliminations arrive as events and lead
 * to CompleteMatch, which fixes the end time, announces the outcome and logs it. The started and
 * ended flags guard this path, and they also limit the upgrade level and first contact statistics
 * to the running match.
 */
#include "game/characters/match_controller.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/runtime/runtime.h"
#include "game/bodies/body_behaviour.h"
#include "game/characters/character_controller.h"
#include "game/characters/character_spawner.h"
#include "game/data/player_data.h"
#include "plugins/stats/player_stats.h"

namespace Game::Scripts::Controllers {

using Characters::CharacterController;

namespace {
// The two events are static, so their listener lists belong to no single controller; this hook
// gives the process state a way to empty them. The unary plus turns the captureless lambda into a
// plain function pointer.
const bool kRegistered = engine::ProcessState::Register(+[] {
    MatchController::MatchStarted.Clear();
    MatchController::MatchEnded.Clear();
});
}  // namespace

void MatchController::Configure(engine::Archive& a) {
    a.Field("_spawner", _spawner);
}

CharacterController* MatchController::Player() const {
    return _player.Get();
}

// The order matters: the references must be filled before anyone is initialized, and
// RegisterEvents comes last because it subscribes through those references and reads the player's
// body.
void MatchController::Initialize(int enemiesCount) {
    _enemiesCount = enemiesCount;
    _matchEnded = false;
    _matchStarted = false;
    _startTime = _endTime = 0;
    _peakUpgradeLevel = 0;
    _firstContactTime.reset();
    PrepareCompetitors();
    if (CharacterController* player = _player.Get()) player->Initialize();
    std::vector<CharacterController*> enemies;
    for (auto& enemy : _enemyRefs)
        if (CharacterController* e = enemy.Get()) {
            e->Initialize();
            enemies.push_back(e);
        }
    // Levels are given out once the enemies have run their own Initialize, and the list holds just
    // the references that yielded a character.
    if (Characters::CharacterSpawner* spawner = _spawner.Get()) spawner->GiveStartLevels(enemies);
    RegisterEvents();
}

void MatchController::PrepareCompetitors() {
    _player.Reset();
    _enemyRefs.clear();
    Characters::CharacterSpawner* spawner = _spawner.Get();
    // Without a spawner the player and the enemy list stay empty; the rest of Initialize copes
    // because it checks each reference before use.
    if (!spawner) {
        engine::Log::Error("The match of '" + Name() + "' has no CharacterSpawner");
        return;
    }
    _player = spawner->CreatePlayer();
    for (CharacterController* e : spawner->CreateEnemies(_enemiesCount)) _enemyRefs.emplace_back(e);
}

std::vector<CharacterController*> MatchController::ActiveEnemies() const {
    std::vector<CharacterController*> out;
    for (auto& enemy : _enemyRefs)
        if (CharacterController* e = enemy.Get(); e && !e->IsEliminated()) out.push_back(e);
    return out;
}

void MatchController::StartMatch() {
    if (_matchStarted) return;
    // Set before the event is raised, so a listener that calls StartMatch again returns at once.
    _matchStarted = true;
    _startTime = engine::Runtime::Current().clock().Time();
    // Level changes before the start are ignored, so the peak has to begin at the level the player
    // already holds. A player who starts at 3 and never climbs reports a peak of 3, not 0.
    if (CharacterController* player = _player.Get()) _peakUpgradeLevel = player->Level();
    MatchStarted.Raise();
    engine::Log::Info("Match started");
}

void MatchController::CompleteMatch(bool success) {
    if (_matchEnded) return;
    // The flag and the end time are set before the listeners run: an elimination they cause cannot
    // change the outcome, and MatchTime already gives them the final value.
    _matchEnded = true;
    _endTime = engine::Runtime::Current().clock().Time();
    MatchEnded.Raise(success);
    engine::Log::Info("Match ended");
    LogResult(success);
}

double MatchController::MatchTime() const {
    if (!_matchStarted) return 0;
    // Started at 12.5 and ended at 72.75, this gives 60.25 however much later it is asked.
    double end = _matchEnded ? _endTime : engine::Runtime::Current().clock().Time();
    return end - _startTime;
}

void MatchController::OnPlayerUpgradeLevelChanged(int level) {
    // Levels 3, 5, 4 during the match leave 5.
    if (_matchStarted && !_matchEnded) _peakUpgradeLevel = std::max(_peakUpgradeLevel, level);
}

void MatchController::OnJumpedOn(CharacterController* target, Characters::IJumpTarget* jumper) {
    // The optional is tested for presence, not value, so a contact at 0 seconds still counts as
    // the first and blocks later ones.
    if (!_matchStarted || _matchEnded || _firstContactTime) return;
    // JumpedOn is shared by the characters, so landings on enemies arrive here too and are
    // filtered out.
    if (!target || target != _player.Get() || !jumper || jumper->IsPlayer()) return;
    _firstContactTime = MatchTime();
}

// Counted afresh from the enemies' own state, so there is no tally to keep in step.
int MatchController::EliminatedEnemies() const {
    int count = 0;
    for (auto& enemy : _enemyRefs)
        if (CharacterController* e = enemy.Get(); e && e->IsEliminated()) ++count;
    return count;
}

void MatchController::LogResult(bool success) const {
    // One line a match that tools read (the balance simulator, replays): keep its shape.
    std::string level = gameObject().Name();
    // A search limited to position 0 is a prefix test: "Level_Forest" becomes "Forest", while a
    // name without the prefix stays whole.
    if (level.rfind("Level_", 0) == 0) level.erase(0, 6);
    CharacterController* player = _player.Get();
    // Scenes without the stat store (tools, tests) have no level number to give.
    int number =
        Plugins::OrvStats::PlayerStats::IsInitialized() ? Models::PlayerData::Instance().PlayerLevel() : 0;
    const std::optional<double>& contact = _firstContactTime;
    // A sample: "Level 7 (Forest) result: won, 60.25 s, upgrade level 4, peak upgrade level 5, 3
    // eliminated, first contact none".
    engine::Log::Info(fmt::format(
        "Level {} ({}) result: {}, {:.2f} s, upgrade level {}, peak upgrade level {}, {} eliminated, "
        "first contact {}",
        number, level, success ? "won" : "lost", MatchTime(), player ? player->Level() : 0, _peakUpgradeLevel,
        EliminatedEnemies(), contact ? fmt::format("{:.2f} s", *contact) : std::string("none")));
}

void MatchController::OnPlayerEliminated(CharacterController* /*character*/) {
    CompleteMatch(false);
}

// One enemy still standing keeps the match open. The character raising the event must already
// report IsEliminated, or the last elimination would find it standing and not end the match.
void MatchController::OnEnemyEliminated(CharacterController* /*character*/) {
    for (auto& enemy : _enemyRefs)
        if (CharacterController* e = enemy.Get(); e && !e->IsEliminated()) return;
    CompleteMatch(true);
}

// The characters are disposed while this controller still listens. OnDestroy may unregister again
// afterwards, which the _registered flag makes harmless.
void MatchController::Dispose() {
    if (CharacterController* player = _player.Get()) player->Dispose();
    for (auto& enemy : _enemyRefs)
        if (CharacterController* e = enemy.Get()) e->Dispose();
    UnregisterEvents();
}

void MatchController::RegisterEvents() {
    if (CharacterController* player = _player.Get()) {
        player->Eliminated.Add(this, &MatchController::OnPlayerEliminated);
        // Remembered so that UnregisterEvents reaches the same body even if the player no longer
        // resolves by then.
        _playerBody = player->Body();
        if (Bodies::BodyBehaviour* body = _playerBody.Get())
            body->UpgradeLevelChanged.Add(this, &MatchController::OnPlayerUpgradeLevelChanged);
    }
    CharacterController::JumpedOn.Add(this, &MatchController::OnJumpedOn);
    for (auto& enemy : _enemyRefs)
        if (CharacterController* e = enemy.Get())
            e->Eliminated.Add(this, &MatchController::OnEnemyEliminated);
    _registered = true;
}

void MatchController::UnregisterEvents() {
    if (!_registered) return;
    _registered = false;
    if (CharacterController* player = _player.Get())
        player->Eliminated.Remove(this, &MatchController::OnPlayerEliminated);
    if (Bodies::BodyBehaviour* body = _playerBody.Get())
        body->UpgradeLevelChanged.Remove(this, &MatchController::OnPlayerUpgradeLevelChanged);
    _playerBody.Reset();
    // This event is static and may outlast the controller, so a subscription left behind would
    // call into a destroyed object.
    CharacterController::JumpedOn.Remove(this, &MatchController::OnJumpedOn);
    for (auto& enemy : _enemyRefs)
        if (CharacterController* e = enemy.Get())
            e->Eliminated.Remove(this, &MatchController::OnEnemyEliminated);
}

}  // namespace Game::Scripts::Controllers
