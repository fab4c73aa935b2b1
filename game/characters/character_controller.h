#pragma once
// A character of the match: the player's or an enemy's. Its movement, jumps and damage come with its
// own behaviour; the match and the level objects rely only on what is here.
#include "engine/core/event.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "game/characters/char_state.h"
#include "game/flow/game_config.h"

namespace Game::Scripts::Characters {

class CharacterController : public engine::Component {
public:
    BUMPA_COMPONENT(CharacterController)

    /// Raised once, when the character is eliminated.
    engine::Event<CharacterController*> Eliminated;
    /// Points shown by the floating combo text; nothing in the characters raises it.
    static inline engine::Event<int> PointEarned;
    bool IsEliminated() const { return _isEliminated; }
    CharState State() const { return _state; }
    /// The upgrade level, 0 to GameConfig::MaxUpgradeLevel.
    int Level() const { return _level; }

    virtual void Initialize() {}
    virtual void Dispose() {}
    /// True for the player's own character.
    virtual bool IsPlayer() const { return false; }
    /// Where a character that jumps onto this one is seated; its body moves it with the body's shape.
    engine::Transform* SittingPoint() const { return _sittingPoint.Get(); }
    /// One upgrade level up or down, within the bounds.
    virtual void Upgrade() {
        if (_level < GameConfig::MaxUpgradeLevel) ++_level;
    }
    virtual void Downgrade() {
        if (_level > 0) --_level;
    }
    /// Out of the match: raises Eliminated once.
    virtual void Eliminate() {
        if (_isEliminated) return;
        _isEliminated = true;
        _state = CharState::Eliminated;
        Eliminated.Raise(this);
    }
    virtual void Move() { _state = CharState::Moving; }
    virtual void Stop() { _state = CharState::Waiting; }

    void Configure(engine::Archive& a) override { a.Field("_sittingPoint", _sittingPoint); }

protected:
    bool _isEliminated = false;
    CharState _state = CharState::Waiting;
    int _level = 0;
    engine::Ref<engine::Transform> _sittingPoint;
};

}  // namespace Game::Scripts::Characters
