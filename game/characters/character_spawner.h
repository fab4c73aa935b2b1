#pragma once
// Creates the characters of a level at its spawn points.
#include <vector>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Game::Scripts::Characters {

class CharacterController;

class CharacterSpawner : public engine::Component {
public:
    BUMPA_COMPONENT(CharacterSpawner)

    /// A new player character at the player spawn point; none without a player template.
    CharacterController* CreatePlayer();
    /// min(count, spawn points) new enemies, one per spawn point in order; empty without a template.
    std::vector<CharacterController*> CreateEnemies(int count);

    /// Raises each enemy, once initialized, to the upgrade level its spawn point starts it at (the
    /// level's `_enemyStartLevels`, in spawn-point order; 0 where the list ends), so a level can open
    /// with enemies that only a grown player beats.
    void GiveStartLevels(const std::vector<CharacterController*>& enemies) const;

    int SpawnPointCount() const { return static_cast<int>(_spawnPoints.size()); }

    void Configure(engine::Archive& a) override {
        a.Field("_playerTemplate", _playerTemplate)
            .Field("_enemyTemplate", _enemyTemplate)
            .Field("_characterParent", _characterParent)
            .Field("_playerSpawnPoint", _playerSpawnPoint)
            .Field("_spawnPoints", _spawnPoints)
            .Field("_enemyStartLevels", _enemyStartLevels);
    }

private:
    CharacterController* Spawn(CharacterController* original, engine::Transform* point);

    engine::Ref<CharacterController> _playerTemplate;
    engine::Ref<CharacterController> _enemyTemplate;
    engine::Ref<engine::Transform> _characterParent;
    engine::Ref<engine::Transform> _playerSpawnPoint;
    std::vector<engine::Ref<engine::Transform>> _spawnPoints;
    std::vector<int> _enemyStartLevels;
};

}  // namespace Game::Scripts::Characters
