#pragma once
// A character of the match: the player's or an enemy's. Its movement, jumps and damage come with its
// own behaviour; the match relies only on what is here.
#include "engine/core/event.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Game::Scripts::Characters {

class CharacterController : public engine::Component {
public:
    BUMPA_COMPONENT(CharacterController)

    /// Raised once, when the character is eliminated.
    engine::Event<CharacterController*> Eliminated;
    /// Points shown by the floating combo text; nothing in the characters raises it.
    static inline engine::Event<int> PointEarned;
    bool IsEliminated() const { return _isEliminated; }

    virtual void Initialize() {}
    virtual void Dispose() {}
    /// True for the player's own character.
    virtual bool IsPlayer() const { return false; }
    /// Where a character that jumps onto this one is seated; its body moves it with the body's shape.
    engine::Transform* SittingPoint() const { return _sittingPoint.Get(); }

    void Configure(engine::Archive& a) override { a.Field("_sittingPoint", _sittingPoint); }

protected:
    bool _isEliminated = false;
    engine::Ref<engine::Transform> _sittingPoint;
};

}  // namespace Game::Scripts::Characters
