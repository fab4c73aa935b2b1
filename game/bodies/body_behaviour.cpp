/*
 * Keeps the link to the owner and the upgrade level for the concrete bodies. A level step goes
 * first through SetUpgradeLevel, which clamps, stores and raises the event, then through the
 * derived ApplyUpgrade, so listeners hear of a new level before the body shows it.
 */
#include "game/bodies/body_behaviour.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "game/data/game_config.h"

namespace Game::Scripts::Bodies {

void BodyBehaviour::Configure(engine::Archive& a) {
    a.Field("_animator", _animator);
}

BodyOwner* BodyBehaviour::Owner() const {
    return _owner.Get() ? _ownerAs : nullptr;
}

bool BodyBehaviour::IsPlayer() const {
    BodyOwner* c = Owner();
    return c && c->IsPlayer();
}

engine::Animator* BodyBehaviour::Animator() const {
    if (auto* a = _animator.Get()) return a;
    return gameObject().GetComponentInChildren<engine::Animator>(true);
}

void BodyBehaviour::Initialize(BodyOwner* owner) {
    // BodyOwner is no component itself, hence the cross-cast; an owner that is not a component
    // counts as none.
    _owner = dynamic_cast<engine::Component*>(owner);
    _ownerAs = _owner.Get() ? owner : nullptr;
    ApplyUpgrade(0);
}

void BodyBehaviour::SetUpgradeLevel(int level) {
    int clamped = std::clamp(level, 0, GameConfig::MaxUpgradeLevel);
    // Upgrading at the maximum stops here without an event, though Upgrade still calls
    // ApplyUpgrade.
    if (clamped == _upgradeLevel) return;
    _upgradeLevel = clamped;
    UpgradeLevelChanged.Raise(_upgradeLevel);
}

void BodyBehaviour::Upgrade() {
    SetUpgradeLevel(_upgradeLevel + 1);
    ApplyUpgrade(_upgradeLevel);
}

void BodyBehaviour::Downgrade() {
    SetUpgradeLevel(_upgradeLevel - 1);
    ApplyUpgrade(_upgradeLevel);
}

void BodyBehaviour::ResetUpgrades() {
    SetUpgradeLevel(0);
    ApplyUpgrade(0);
}

}  // namespace Game::Scripts::Bodies
