/*
 * Answers a component's state from its own flags and its GameObject, and forwards routines to the
 * scene's runner. Routines start with the component as owner, which lets StopAllRoutines end just
 * its own.
 */
#include "engine/scene/component.h"

#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine {

Component::~Component() = default;

const std::string& Component::Name() const {
    return gameObject_->Name();
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && awoken_ && !destroyed_ && gameObject_ && gameObject_->ActiveInHierarchy();
}

// Unlike IsActiveAndEnabled this ignores awoken_, so a component that has not woken yet can still
// count.
bool Component::IsFindable() const {
    return enabled_ && !destroyed_ && gameObject_ && gameObject_->ActiveInHierarchy();
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    // Stored first, so EnableChanged sees the new value.
    enabled_ = on;
    if (gameObject_) gameObject_->scene().EnableChanged(*this);
}

RoutineId Component::StartRoutine(Routine routine) {
    return gameObject_->scene().Routines().Start(std::move(routine), this);
}
void Component::StopRoutine(RoutineId id) {
    gameObject_->scene().Routines().Stop(id);
}
void Component::StopAllRoutines() {
    gameObject_->scene().Routines().StopAll(this);
}

}  // namespace engine
