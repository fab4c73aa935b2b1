/*
 * Retires an item: without a spawn controller nothing is recycled, yet the Destroyed listeners are
 * still told.
 */
#include "game/level_objects/base_interactable_behaviour.h"

#include "game/level_objects/spawn_controller.h"

namespace Game::Scripts::LevelObjects {

void BaseInteractableBehaviour::DestroyItem() {
    if (SpawnController* spawner = SpawnController::Instance()) spawner->Recycle(this);
    Destroyed.Raise(this);
}

}  // namespace Game::Scripts::LevelObjects
