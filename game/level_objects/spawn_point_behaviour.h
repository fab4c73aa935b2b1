#pragma once
// A level's item spawn points and item kinds, stored with the level. The authoring operations make the
// stored data (counts from the kinds' shares, points scattered on the platform); the running game only
// reads it.
#include <vector>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "game/level_objects/base_interactable_behaviour.h"

namespace Game::Scripts::LevelObjects {

/// One authored spawn point.
struct SpawnPointTypeModel {
    engine::Ref<engine::Transform> PointTransform;
    /// Takes connectable objects (squishables) rather than ordinary items.
    bool IsConnectable = false;

    void Configure(engine::Archive& a) {
        a.Field("PointTransform", PointTransform).Field("IsConnectable", IsConnectable);
    }
};

/// One item kind of a level; the running game also writes its timer fields.
/// The most objects of one kind a level may ask for (the stress level holds 500 in all).
constexpr int kMaxLevelObjects = 10000;

struct PoolingObjectsCounts {
    float Percent = 0;
    /// The template the pool copies.
    engine::Ref<BaseInteractableBehaviour> InteractableBehaviour;
    float RespawnTime = 0;
    float RespawnLimit = 0;
    bool Respawnable = false;
    int Count = 0;
    bool Excess = false;
    float ExcessTime = 0;
    bool IsConnectable = false;

    void Configure(engine::Archive& a) {
        a.Field("Percent", Percent, 0.0f, 100.0f)
            .Field("InteractableBehaviour", InteractableBehaviour)
            .Field("RespawnTime", RespawnTime)
            .Field("RespawnLimit", RespawnLimit)
            .Field("Respawnable", Respawnable)
            .Field("Count", Count, 0, kMaxLevelObjects)
            .Field("Excess", Excess)
            .Field("ExcessTime", ExcessTime)
            .Field("IsConnectable", IsConnectable);
    }
};

class SpawnPointBehaviour : public engine::Component {
public:
    BUMPA_COMPONENT(SpawnPointBehaviour)

    std::vector<PoolingObjectsCounts> PoolingObjects;
    std::vector<SpawnPointTypeModel> InteractableSpawnPoints;
    float PlatformRadius() const { return _platformRadius; }
    int InteractableCount() const { return _interactableCount; }

    /// Clears the points and sets each respawnable kind's Count from its share of the item count.
    void Initialize();
    /// Scatters InteractableCount new points on the platform; the first ones, as many as the first
    /// connectable kind's share, take connectable objects. False (logged) without a connectable kind.
    bool CreateSpawnPoints();

    void Configure(engine::Archive& a) override {
        a.Field("PoolingObjects", PoolingObjects)
            .Field("_platformRadius", _platformRadius)
            .Field("_interactableCount", _interactableCount, 0, kMaxLevelObjects)
            .Field("InteractableSpawnPoints", InteractableSpawnPoints);
    }

private:
    void CalculateItemCount();
    /// A new point object under this one at a random spot of the platform, at height 0.5.
    engine::Transform* Create(bool isConnectable);

    float _platformRadius = 5;
    int _interactableCount = 0;
};

}  // namespace Game::Scripts::LevelObjects
