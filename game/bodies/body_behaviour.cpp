#include "game/bodies/body_behaviour.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "game/characters/character_controller.h"
#include "game/flow/game_config.h"

namespace Game::Scripts::Bodies {

void BodyBehaviour::Configure(engine::Archive& a) {
    a.Field("_animator", _animator);
}

Characters::CharacterController* BodyBehaviour::Character() const {
    return _character.Get();
}

bool BodyBehaviour::IsPlayer() const {
    auto* c = Character();
    return c && c->IsPlayer();
}

engine::Animator* BodyBehaviour::Animator() const {
    if (auto* a = _animator.Get()) return a;
    return gameObject().GetComponentInChildren<engine::Animator>(true);
}

void BodyBehaviour::Initialize(Characters::CharacterController* character) {
    _character = character;
    ApplyUpgrade(0);
}

void BodyBehaviour::SetUpgradeLevel(int level) {
    int clamped = std::clamp(level, 0, GameConfig::MaxUpgradeLevel);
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
