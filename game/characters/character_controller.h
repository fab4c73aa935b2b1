#pragma once
// A character of the match: the player's or an enemy's. What the match, the level objects and the
// enemies' decisions rely on is here; the running, the jump flight and the body come with the
// character's own behaviour.
#include <algorithm>

#include "engine/core/event.h"
#include "engine/math/vector.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "game/characters/char_state.h"
#include "game/characters/ijump_target.h"
#include "game/flow/game_config.h"

namespace Game::Scripts::Characters {

class CharacterController : public engine::Component, public IJumpTarget {
public:
    BUMPA_COMPONENT(CharacterController)

    /// Raised once, when the character is eliminated.
    engine::Event<CharacterController*> Eliminated;
    /// Points shown by the floating combo text; nothing in the characters raises it.
    static inline engine::Event<int> PointEarned;
    bool IsEliminated() const { return _isEliminated; }
    CharState State() const { return _state; }
    bool CanMove() const { return _canMove; }
    virtual bool IsMoving() const { return _state == CharState::Moving; }
    /// True for the player's own character.
    virtual bool IsPlayer() const { return false; }
    /// Where a character that jumps onto this one is seated; its body moves it with the body's shape.
    engine::Transform* SittingPoint() const { return _sittingPoint.Get(); }

    // The jump target.
    IJumpTarget* ConnectedTarget() const override { return nullptr; }
    engine::Transform& transform() const override { return Component::transform(); }
    engine::Transform* JumpDestination() const override { return _jumpDestination.Get(); }
    /// The upgrade level, 0 to GameConfig::MaxUpgradeLevel.
    int Level() const override { return _level; }
    /// Only a running character can be jumped on.
    bool CanBeJumpedOn() const override { return _state == CharState::Moving; }
    bool IsBuffer() const override { return false; }
    void OnJumpStart() override { Stop(); }
    void OnJumpComplete(IJumpTarget* /*jumpingTransform*/, Action onComplete) override {
        if (onComplete) onComplete();
    }

    /// 1, 0.75, then 0.5 from level 2 on: heavier characters run slower.
    float ButtSpeedFactor() const { return std::clamp(1.0f - 0.25f * float(_level), 0.5f, 1.0f); }
    float MovementSpeed() const { return _movementSpeed * ButtSpeedFactor(); }

    /// Leaves the character waiting and listening to the match.
    virtual void Initialize() {
        Stop();
        RegisterEvents();
    }
    virtual void Dispose() { UnregisterEvents(); }
    /// One upgrade level up or down, within the bounds.
    void Upgrade() { SetLevel(_level + 1); }
    void Downgrade() { SetLevel(_level - 1); }
    /// Out of the match: raises Eliminated once.
    virtual void Eliminate() {
        if (_isEliminated) return;
        Dispose();
        Stop();
        _isEliminated = true;
        _state = CharState::Eliminated;
        Eliminated.Raise(this);
    }
    virtual void Move() {
        _state = CharState::Moving;
        _canMove = true;
    }
    virtual void Stop() {
        _state = CharState::Waiting;
        _canMove = false;
    }
    virtual void StandUp(bool /*smooth*/) { Stop(); }
    /// Starts the jump onto `target`.
    virtual void JumpTo(IJumpTarget* target) {
        Stop();
        _state = CharState::Jumping;
        if (target) target->OnJumpStart();
    }

    void OnDestroy() override { UnregisterEvents(); }
    void Configure(engine::Archive& a) override {
        a.Field("_sittingPoint", _sittingPoint)
            .Field("_movementSpeed", _movementSpeed)
            .Field("_jumpDestination", _jumpDestination);
    }

protected:
    /// True when `target` lies less than `sightAngle` degrees off the character's forward direction.
    bool IsInSight(const engine::Transform& target, float sightAngle) const {
        engine::Vector3 dir = (target.Position() - Component::transform().Position()).Normalized();
        return engine::Vector3::Angle(Component::transform().Forward(), dir) < sightAngle;
    }
    virtual void BodyOnUpgradeLevelChanged(int /*level*/) {}
    virtual void OnMatchStarted() {}
    virtual void OnMatchEnded(bool /*success*/) { Stop(); }
    virtual void RegisterEvents();
    virtual void UnregisterEvents();

    bool _isEliminated = false;
    CharState _state = CharState::Waiting;
    bool _canMove = false;
    int _level = 0;
    float _movementSpeed = 4;
    engine::Ref<engine::Transform> _sittingPoint;
    engine::Ref<engine::Transform> _jumpDestination;

private:
    void SetLevel(int level) {
        level = std::clamp(level, 0, GameConfig::MaxUpgradeLevel);
        if (level == _level) return;
        _level = level;
        BodyOnUpgradeLevelChanged(level);
    }
    bool _registered = false;
};

}  // namespace Game::Scripts::Characters
