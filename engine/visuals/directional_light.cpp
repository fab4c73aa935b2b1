/*
 * Keeps the enabled lights and shadow casters in one active set per type, entered in OnEnable and
 * left in OnDisable through the same activeSlot_.
 */
#include "engine/visuals/directional_light.h"

#include "engine/core/active_set.h"

namespace engine {

// Scans for the lowest creation order, so the order of the set doesn't matter; null when no light
// is enabled.
DirectionalLight* DirectionalLight::main() {
    DirectionalLight* first = nullptr;
    for (DirectionalLight* l : ActiveSet<DirectionalLight>::Of().Items())
        if (!first || l->CreationOrder() < first->CreationOrder()) first = l;
    return first;
}
void DirectionalLight::OnEnable() {
    ActiveSet<DirectionalLight>::Of().Add(*this, activeSlot_);
}
void DirectionalLight::OnDisable() {
    ActiveSet<DirectionalLight>::Of().Remove(activeSlot_);
}

void ShadowCaster::OnEnable() {
    ActiveSet<ShadowCaster>::Of().Add(*this, activeSlot_);
}
void ShadowCaster::OnDisable() {
    ActiveSet<ShadowCaster>::Of().Remove(activeSlot_);
}
// A reference, not a copy: enabling or disabling a caster while walking it can change the list
// underfoot.
const std::vector<ShadowCaster*>& ShadowCaster::Active() {
    return ActiveSet<ShadowCaster>::Of().Items();
}

}  // namespace engine
