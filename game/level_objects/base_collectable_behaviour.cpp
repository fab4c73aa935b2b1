/*
 * Turns a touch into a level change: the trigger hands the other object to CollectBy, which
 * notifies the listeners, reshapes the collector and, for destructible items, gives the object
 * back.
 */
#include "game/level_objects/base_collectable_behaviour.h"

#include "engine/core/process_state.h"

#include "engine/physics/collider.h"
#include "engine/scene/game_object.h"
#include "game/data/game_moments.h"

namespace Game::Scripts::LevelObjects {

namespace {
// The event is static and does not die with its items, so a function that drops its listeners is
// registered during static initialisation.
const bool kRegistered =
    engine::ProcessState::Register(+[] { BaseCollectableBehaviour::AnyCollected.Clear(); });
}  // namespace

void BaseCollectableBehaviour::Configure(engine::Archive& a) {
    a.Field("Amount", Amount).Field("Destructable", Destructable).Field("IsBuffer", IsBuffer);
}

void BaseCollectableBehaviour::OnTriggerEnter(engine::Collider& other) {
    CollectBy(other.gameObject());
}

bool BaseCollectableBehaviour::CollectBy(engine::GameObject& other) {
    Collector* character = other.GetComponent<Collector>();
    if (!character || !character->CanCollect()) return false;
    // The hook and the events run before ReshapeButt, so listeners still see the character's old
    // level.
    OnCollected();
    Collected.Raise(this);
    Feedback::GameMoments::Raise(IsBuffer ? Feedback::Moment::AteFastFood : Feedback::Moment::AteVegetable,
                                 {character->IsPlayer()});
    AnyCollected.Raise(this, &other);
    RemoveReserve();
    ReshapeButt(*character);
    // Comes last because the object may already be back in the pool afterwards.
    if (Destructable) DestroyItem();
    return true;
}

void BaseCollectableBehaviour::ReshapeButt(Collector& character) {
    if (IsBuffer)
        character.Upgrade();
    else
        character.Downgrade();
}

}  // namespace Game::Scripts::LevelObjects
