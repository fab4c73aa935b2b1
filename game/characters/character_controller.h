#pragma once
// A character of the match: the player's or an enemy's. Its movement, jumps and damage come with its
// own behaviour; the match relies only on what is here.
#include "engine/core/event.h"
#include "engine/scene/component.h"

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

protected:
    bool _isEliminated = false;
};

}  // namespace Game::Scripts::Characters
