#include "game/level_objects/base_collectable_behaviour.h"

#include "engine/physics/collider.h"
#include "engine/scene/game_object.h"
#include "game/characters/character_controller.h"
#include "game/feedback/game_moments.h"

namespace Game::Scripts::LevelObjects {

using Characters::CharacterController;
using Characters::CharState;

void BaseCollectableBehaviour::Configure(engine::Archive& a) {
    a.Field("Amount", Amount).Field("Destructable", Destructable).Field("IsBuffer", IsBuffer);
}

void BaseCollectableBehaviour::OnTriggerEnter(engine::Collider& other) {
    CollectBy(other.gameObject());
}

bool BaseCollectableBehaviour::CollectBy(engine::GameObject& other) {
    CharacterController* character = other.GetComponent<CharacterController>();
    if (!character || character->State() != CharState::Moving) return false;
    OnCollected();
    Collected.Raise(this);
    Feedback::GameMoments::Raise(IsBuffer ? Feedback::Moment::AteFastFood : Feedback::Moment::AteVegetable,
                                 {character->IsPlayer()});
    RemoveReserve();
    ReshapeButt(*character);
    if (Destructable) DestroyItem();
    return true;
}

void BaseCollectableBehaviour::ReshapeButt(CharacterController& character) {
    if (IsBuffer)
        character.Upgrade();
    else
        character.Downgrade();
}

}  // namespace Game::Scripts::LevelObjects
