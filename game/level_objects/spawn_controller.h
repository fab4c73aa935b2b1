#pragma once
// Fills a level's spawn points with its item kinds when the level's game starts, keeps the respawnable
// kinds topped up on per-kind timers, answers queries for the placed objects and takes them back.
#include <map>
#include <string>
#include <vector>

#include "engine/scene/archive.h"
#include "engine/scene/component_cast.h"
#include "engine/scene/transform.h"
#include "framework/utils/singleton_behaviour.h"
#include "game/level_objects/base_interactable_behaviour.h"
#include "game/level_objects/spawn_point_behaviour.h"

namespace Game::Scripts::Behaviours {
class BumpaLevelBehaviour;
}

namespace Game::Scripts::LevelObjects {

class FastFoodBehaviour;
class VegetableBehaviour;
class BaseSquishableBehaviour;

/// The run-time state of one spawn point.
struct SpawnPointData {
    engine::Ref<engine::Transform> PointTransform;
    bool HasItem = false;
    engine::Ref<::Game::Scripts::LevelObjects::BaseInteractableBehaviour> BaseInteractableBehaviour;
    bool IsConnectable = false;
};

class SpawnController final : public KestroUtils::SingletonBehaviour<SpawnController> {
public:
    BUMPA_COMPONENT(SpawnController)

    /// Objects are placed at this height whatever the height of their point (configured: it depends
    /// on where the item models have their origin; ours stand on it).
    float ItemHeight() const { return _itemHeight; }

    /// The placed objects in point order, the reserved ones only with `includeReserved`. The filling
    /// forms reuse the caller's list (cleared first), so a caller that keeps one allocates nothing.
    void GetInteractables(bool includeReserved, std::vector<BaseInteractableBehaviour*>& out) const;
    std::vector<BaseInteractableBehaviour*> GetInteractables(bool includeReserved) const;
    template <class T, class U>
    void GetOfKind(bool includeReserved, std::vector<U*>& out) const {
        out.clear();
        for (const SpawnPointData& p : _points)
            if (p.HasItem)  // an empty point's object is of no kind that counts
                if (auto* item = engine::ComponentCast<T>(p.BaseInteractableBehaviour.Get()))
                    if (includeReserved || !item->Reserved()) out.push_back(item);
    }
    std::vector<FastFoodBehaviour*> GetFastFoods(bool includeReserved) const;
    std::vector<VegetableBehaviour*> GetVegetables(bool includeReserved) const;
    std::vector<BaseSquishableBehaviour*> GetSquishables(bool includeReserved) const;

    /// Takes a placed object back to the object pool and frees its point; an object at no point, or any
    /// object once the level has completed, stays where it is.
    void Recycle(BaseInteractableBehaviour* baseInteractableBehaviour);

    const std::vector<SpawnPointData>& InteractablesSpawnPoints() const { return _points; }
    /// True from the end of the initial filling until the level completes.
    bool ObjectsCreated() const { return _objectsCreated; }
    /// The number of objects of a kind counted as on the platform; the key is the class name of the
    /// kind's template component ("HamburgerBehaviour").
    int CountedObjects(const std::string& kind) const;

    /// Fills the spawn points of `level` (the current level when its game starts); none clears them.
    void Begin(Behaviours::BumpaLevelBehaviour* level);

    void OnAwake() override;
    void Configure(engine::Archive& a) override {
        SingletonBehaviour::Configure(a);
        a.Field("_itemHeight", _itemHeight);
    }
    void Update() override;
    void OnDestroy() override;

private:
    void OnGameStarted();
    void OnLevelCompleted(bool isSuccess);
    void CreateSpawnPointList();
    void CreateInitialCollectables();
    void CheckInteractables();
    void Spawn(PoolingObjectsCounts& kind);
    engine::Transform* ItemsParent() const;

    std::vector<SpawnPointData> _points;
    engine::Ref<Behaviours::BumpaLevelBehaviour> _level;
    engine::Ref<SpawnPointBehaviour> _spawnPoints;
    bool _objectsCreated = false;
    std::map<std::string, int, std::less<>> _respawnDictionary;
    bool _awake = false;
    float _itemHeight = 0.73f;
};

}  // namespace Game::Scripts::LevelObjects
