/*
 * Clones a template for each character and places the copy at its spawn point, enemies taking the
 * points in index order. Start levels are a separate step on the finished enemies, which must be
 * initialized by then.
 */
#include "game/characters/character_spawner.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "game/characters/character_controller.h"
#include "game/data/game_config.h"

namespace Game::Scripts::Characters {

CharacterController* CharacterSpawner::Spawn(CharacterController* original, engine::Transform* point) {
    if (!original) return nullptr;
    engine::GameObject* copy = engine::Instantiate(original->gameObject(), _characterParent.Get());
    // Without a point the copy stays where Instantiate put it.
    if (point) {
        copy->transform().SetPosition(point->Position());
        copy->transform().SetForward(point->Forward());
    }
    return copy->GetComponent<CharacterController>();
}

CharacterController* CharacterSpawner::CreatePlayer() {
    return Spawn(_playerTemplate.Get(), _playerSpawnPoint.Get());
}

std::vector<CharacterController*> CharacterSpawner::CreateEnemies(int count) {
    std::vector<CharacterController*> out;
    // With 5 requested and 3 points, 3 enemies are made; a negative count makes none.
    int n = std::min(count, SpawnPointCount());
    for (int i = 0; i < n; ++i)
        if (auto* c = Spawn(_enemyTemplate.Get(), _spawnPoints[i].Get())) out.push_back(c);
    return out;
}

// Entry i belongs to enemies[i], so the vector must keep CreateEnemies' order. An entry of 2 means
// two Upgrade calls, capped at MaxUpgradeLevel.
void CharacterSpawner::GiveStartLevels(const std::vector<CharacterController*>& enemies) const {
    size_t n = std::min(enemies.size(), _enemyStartLevels.size());
    for (size_t i = 0; i < n; ++i)
        if (enemies[i])
            for (int level = 0; level < _enemyStartLevels[i] && level < GameConfig::MaxUpgradeLevel; ++level)
                enemies[i]->Upgrade();
}

}  // namespace Game::Scripts::Characters
