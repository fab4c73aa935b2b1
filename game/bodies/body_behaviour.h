#pragma once
// The animated body under a character: it turns the character's commands into animator parameters, limb
// IK weights and shape changes, and holds the character's upgrade level (0..GameConfig::MaxUpgradeLevel).
#include <functional>

#include "engine/animation/animator.h"
#include "engine/core/event.h"
#include "engine/math/color.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "game/bodies/body_owner.h"

namespace Game::Scripts::Bodies {

class BodyBehaviour : public engine::Component {
public:
    /// Raised with the new level whenever the level changes value.
    engine::Event<int> UpgradeLevelChanged;

    void Configure(engine::Archive& a) override;

    /// The owning character (set by Initialize), or null once it is gone.
    BodyOwner* Owner() const;
    bool IsPlayer() const;
    int UpgradeLevel() const { return _upgradeLevel; }

    /// The colour that tells this body from the others at a glance (its top).
    virtual engine::Color AccentColor() const { return engine::Color::White(); }

    virtual void Initialize(BodyOwner* owner);
    virtual void Dispose() {}
    virtual void UpdateRunSpeed(float /*multiplier*/) {}
    virtual void Move() {}
    virtual void Stop() {}
    virtual void Jump() {}
    virtual void StandUp(bool /*smooth*/) {}
    virtual void Fall() {}
    virtual void FallBack() {}
    /// The face of a win (a smile) when `happy`, else the face at rest.
    virtual void Cheer(bool /*happy*/) {}
    /// Squashes the body `count` times (at least once), then calls `onComplete` (may be empty).
    virtual void SquishButt(int count, std::function<void()> onComplete) = 0;

    /// One level up, one down, or back to 0 (within 0..4), then the body shows the level.
    void Upgrade();
    void Downgrade();
    void ResetUpgrades();

protected:
    /// Shows the level on the body.
    virtual void ApplyUpgrade(int level) = 0;
    /// The configured animator, else the first one on the body's object or below it.
    engine::Animator* Animator() const;

private:
    void SetUpgradeLevel(int level);

    engine::Ref<engine::Animator> _animator;
    // The owner's component, held by handle so that a destroyed owner reads as none.
    engine::Ref<engine::Component> _owner;
    /// The same owner seen as one, valid while `_owner` lives: asked for every frame, cast once.
    BodyOwner* _ownerAs = nullptr;
    int _upgradeLevel = 0;
};

}  // namespace Game::Scripts::Bodies
