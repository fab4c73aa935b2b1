/*
 * Fills the spawn points of a level with pooled items and replaces those that are used up. A game
 * start leads to Begin, which lists the points and then places the initial items; from then on
 * Update tops up each respawnable kind on its own timer. Spawn and Recycle keep the point list and
 * the per-class counters in step, and the end of the level stops both respawning and recycling.
 */
#include "game/level_objects/spawn_controller.h"

#include <string_view>

#include "engine/core/log.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/flow/in_game_controller.h"
#include "game/level_objects/base_squishable_behaviour.h"
#include "game/level_objects/collectables.h"
#include "plugins/pool/orv_object_pool_manager.h"

namespace Game::Scripts::LevelObjects {

using Behaviours::BumpaLevelBehaviour;
using Behaviours::LevelBehaviour;
using Controllers::InGameController;

void SpawnController::OnAwake() {
    // A second call must not subscribe the handlers again, or each event would be handled twice.
    if (_awake) return;
    _awake = true;
    _respawnDictionary.clear();
    InGameController::GameStarted.Add(this, &SpawnController::OnGameStarted);
    LevelBehaviour::Completed.Add(this, &SpawnController::OnLevelCompleted);
}

void SpawnController::OnDestroy() {
    // The events are static and outlive this object, so its handlers have to come off here.
    InGameController::GameStarted.Remove(this, &SpawnController::OnGameStarted);
    LevelBehaviour::Completed.Remove(this, &SpawnController::OnLevelCompleted);
}

void SpawnController::OnGameStarted() {
    InGameController* game = InGameController::Instance();
    // With no game controller, or a level of another type, Begin gets null and no points are
    // listed.
    Begin(game ? dynamic_cast<BumpaLevelBehaviour*>(game->CurrentLevel()) : nullptr);
}

void SpawnController::Begin(BumpaLevelBehaviour* level) {
    _level = level;
    // The points must exist before items are created, since Spawn looks for a free one in this
    // list.
    CreateSpawnPointList();
    CreateInitialCollectables();
}

void SpawnController::CreateSpawnPointList() {
    _points.clear();
    _spawnPoints = nullptr;
    BumpaLevelBehaviour* level = _level.Get();
    if (!level) return;
    auto found = level->gameObject().GetComponentsInChildren<SpawnPointBehaviour>(true);
    if (found.empty()) {
        engine::Log::Error("The level '" + level->Name() +
                           "' has no SpawnPointBehaviour: no items are placed");
        return;
    }
    // Only the first SpawnPointBehaviour found under the level is used; further ones are ignored.
    _spawnPoints = found.front();
    for (const SpawnPointTypeModel& p : _spawnPoints->InteractableSpawnPoints)
        _points.push_back({p.PointTransform, false, nullptr, p.IsConnectable});
}

void SpawnController::CreateInitialCollectables() {
    if (SpawnPointBehaviour* points = _spawnPoints.Get()) {
        for (PoolingObjectsCounts& kind : points->PoolingObjects) {
            BaseInteractableBehaviour* item = kind.InteractableBehaviour.Get();
            if (!item) continue;
            // Keyed by class name, so entries of the same class share one counter.
            _respawnDictionary[item->TypeName()] = kind.Count;
            for (int i = 0; i < kind.Count; ++i) Spawn(kind);
        }
    }
    // Set only after the initial items are placed: until then Update does no respawning and
    // Recycle ignores its calls.
    _objectsCreated = true;
}

void SpawnController::Update() {
    if (_objectsCreated) CheckInteractables();
}

void SpawnController::CheckInteractables() {
    SpawnPointBehaviour* points = _spawnPoints.Get();
    if (!points) return;
    float dt = engine::Runtime::Current().clock().DeltaTime();
    // Taken by reference: the timers and limits live in the level's own spawn point component and
    // are changed there.
    for (PoolingObjectsCounts& kind : points->PoolingObjects) {
        if (!kind.Respawnable) continue;
        kind.RespawnTime += dt;
        // An attempt is made once the time reaches the limit: with a limit of 2 s and frames of
        // 0.5 s, on the fourth frame.
        if (kind.RespawnLimit > kind.RespawnTime) continue;
        if (BaseInteractableBehaviour* item = kind.InteractableBehaviour.Get()) {
            // Looked up by view: building the key (a long type name) every attempt would allocate.
            auto found = _respawnDictionary.find(std::string_view(item->TypeName()));
            if (found == _respawnDictionary.end())
                found = _respawnDictionary.emplace(item->TypeName(), 0).first;
            int& counted = found->second;
            if (counted < kind.Count) {
                // Counted before Spawn because handlers that run inside it may recycle objects and
                // lower the same counter.
                ++counted;
                Spawn(kind);
            }
        }
        // Each attempt lengthens the next wait, even when the kind was already at its full count:
        // a limit of 2 with an ExcessTime of 1 gives waits of 2, 3 and 4 s. The timer restarts
        // from 0 either way.
        if (kind.Excess) kind.RespawnLimit += kind.ExcessTime;
        kind.RespawnTime = 0;
    }
}

engine::Transform* SpawnController::ItemsParent() const {
    BumpaLevelBehaviour* level = _level.Get();
    engine::GameObject* parent = level ? level->ItemsParent.Get() : nullptr;
    // Falls back from the level's ItemsParent to the level itself, and to null when there is no
    // level.
    return parent ? &parent->transform() : (level ? &level->transform() : nullptr);
}

void SpawnController::Spawn(PoolingObjectsCounts& kind) {
    BaseInteractableBehaviour* original = kind.InteractableBehaviour.Get();
    if (!original) return;
    SpawnPointData* point = nullptr;
    // Takes the first free point in list order whose connectable flag equals the kind's, so the
    // order of the points in the level decides which fill up first. With none free, nothing is
    // placed.
    for (SpawnPointData& p : _points)
        if (!p.HasItem && p.IsConnectable == kind.IsConnectable) {
            point = &p;
            break;
        }
    if (!point) return;

    BaseInteractableBehaviour* item =
        Plugins::OrvObjectPool::OrvObjectPoolManager::Spawn(original, ItemsParent());
    if (!item) return;
    engine::Vector3 at = point->PointTransform ? point->PointTransform->Position() : engine::Vector3{};
    // Only x and z come from the point; the height is the same for every item. A point without a
    // transform puts the item at x and z 0.
    item->transform().SetPosition({at.x, _itemHeight, at.z});
    // The point is filled before the notifications below, because the link search of squishables
    // skips points without an item and would miss the new one.
    point->HasItem = true;
    point->BaseInteractableBehaviour = item;

    // A placement may make an object of an earlier point link to the new one, and the handlers may
    // recycle objects, so walk by index over a list that does not grow meanwhile.
    for (size_t i = 0; i < _points.size(); ++i)
        if (_points[i].HasItem)
            if (BaseInteractableBehaviour* placed = _points[i].BaseInteractableBehaviour.Get())
                placed->OnInteractableSpawned(item);
}

void SpawnController::Recycle(BaseInteractableBehaviour* object) {
    // Before the initial items are in place and after the level has ended, objects are neither
    // returned to the pool nor taken off their points.
    if (!_objectsCreated || !object) return;
    for (SpawnPointData& p : _points) {
        // An object that is on no point is ignored, so recycling one twice in a row does not lower
        // its counter twice.
        if (p.BaseInteractableBehaviour.Get() != object) continue;
        p.BaseInteractableBehaviour = nullptr;
        p.HasItem = false;
        auto it = _respawnDictionary.find(object->TypeName());
        // The lower count is what lets CheckInteractables place a replacement at a later attempt.
        if (it != _respawnDictionary.end()) --it->second;
        Plugins::OrvObjectPool::OrvObjectPoolManager::Recycle(object);
        return;
    }
}

void SpawnController::OnLevelCompleted(bool /*isSuccess*/) {
    // Stops Update and Recycle until the next Begin has placed its items; the point list itself is
    // left as it is here.
    _objectsCreated = false;
    _respawnDictionary.clear();
}

int SpawnController::CountedObjects(const std::string& kind) const {
    auto it = _respawnDictionary.find(kind);
    // An unknown class name counts as 0 and, unlike operator[], the lookup adds no entry.
    return it == _respawnDictionary.end() ? 0 : it->second;
}

void SpawnController::GetInteractables(bool includeReserved,
                                       std::vector<BaseInteractableBehaviour*>& out) const {
    GetOfKind<BaseInteractableBehaviour>(includeReserved, out);
}

// Builds a new vector for each call, while the overload above writes into the caller's. The
// pointers do not own the items, which may be recycled later, so they should not be kept.
std::vector<BaseInteractableBehaviour*> SpawnController::GetInteractables(bool includeReserved) const {
    std::vector<BaseInteractableBehaviour*> out;
    GetOfKind<BaseInteractableBehaviour>(includeReserved, out);
    return out;
}

// The element type is the common base, so one list can hold hamburgers and pizzas alike.
std::vector<FastFoodBehaviour*> SpawnController::GetFastFoods(bool includeReserved) const {
    std::vector<FastFoodBehaviour*> out;
    GetOfKind<FastFoodBehaviour>(includeReserved, out);
    return out;
}

std::vector<VegetableBehaviour*> SpawnController::GetVegetables(bool includeReserved) const {
    std::vector<VegetableBehaviour*> out;
    GetOfKind<VegetableBehaviour>(includeReserved, out);
    return out;
}

std::vector<BaseSquishableBehaviour*> SpawnController::GetSquishables(bool includeReserved) const {
    std::vector<BaseSquishableBehaviour*> out;
    GetOfKind<BaseSquishableBehaviour>(includeReserved, out);
    return out;
}

}  // namespace Game::Scripts::LevelObjects
