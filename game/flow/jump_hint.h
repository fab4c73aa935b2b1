#pragma once
// The first level's second lesson: the first time the ring under the player locks on to something she
// can jump on, a hint says "Let Go To Jump" until she jumps (or the ring has had nothing for a while). It is
// shown once a level, on the first level only, after the drag hint.
#include "engine/scene/component.h"

namespace Game::Scripts::Characters {
class CharacterController;
class PlayerController;
}  // namespace Game::Scripts::Characters

namespace Game::Scripts::Behaviours {

class BumpaLevelBehaviour;

class JumpHint : public engine::Component {
public:
    BUMPA_COMPONENT(JumpHint)

    static constexpr const char* kText = "Let Go To Jump";
    /// Seconds the hint stays once the ring has nothing to jump on.
    static constexpr float kPatience = 2.0f;

    bool IsShowing() const { return _showing; }

    void Update() override;

private:
    engine::Ref<BumpaLevelBehaviour> _level;  // the level this hint belongs to
    // The match's player as last seen, and the same object as a player controller (asked every frame).
    engine::Ref<Characters::CharacterController> _playerSeen;
    Characters::PlayerController* _player = nullptr;
    bool _given = false;
    bool _showing = false;
    float _unlockedFor = 0;
};

}  // namespace Game::Scripts::Behaviours
