/*
 * Turns percentage shares into whole numbers and scatters point objects under this component's
 * transform. Counts and points are derived separately from the same item total, so changing the
 * total or a share calls for both steps again. Initialize has to come before CreateSpawnPoints,
 * because it empties the point list.
 */
#include "game/level_objects/spawn_point_behaviour.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/game_object.h"

namespace Game::Scripts::LevelObjects {

void SpawnPointBehaviour::Initialize() {
    InteractableSpawnPoints.clear();
    CalculateItemCount();
}

void SpawnPointBehaviour::CalculateItemCount() {
    // The cast drops the fraction: 33 percent of 10 items gives 3. Kinds that are not respawnable
    // keep their stored Count.
    for (PoolingObjectsCounts& kind : PoolingObjects)
        if (kind.Respawnable) kind.Count = static_cast<int>(kind.Percent * _interactableCount / 100.0f);
}

bool SpawnPointBehaviour::CreateSpawnPoints() {
    const PoolingObjectsCounts* connectable = nullptr;
    for (const PoolingObjectsCounts& kind : PoolingObjects)
        if (kind.IsConnectable) {
            connectable = &kind;
            break;
        }
    if (!connectable) {
        engine::Log::Error("SpawnPointBehaviour of '" + Name() +
                           "': no connectable item kind to make points for");
        return false;
    }
    // With 25 percent of 30 items this is 7, so points 0 to 6 are connectable.
    int n = static_cast<int>(connectable->Percent * _interactableCount / 100.0f);
    InteractableSpawnPoints.clear();
    for (int i = 0; i < _interactableCount; ++i) InteractableSpawnPoints.push_back({Create(i < n), i < n});
    return true;
}

engine::Transform* SpawnPointBehaviour::Create(bool isConnectable) {
    engine::GameObject* point =
        engine::GameObject::Create(isConnectable ? "ConnectableSpawn" : "ItemSpawn", &transform());
    // Dropping the sample's y flattens the sphere to a disc: with radius 5, (0.6, 0.3, -0.2)
    // becomes (3, 0.5, -1).
    engine::Vector3 p = engine::Random::InsideUnitSphere();
    point->transform().SetPosition({p.x * _platformRadius, 0.5f, p.z * _platformRadius});
    return &point->transform();
}

}  // namespace Game::Scripts::LevelObjects
