#pragma once
// Gives the enemy bodies among its children their hairstyles and clothes colours.
#include "engine/scene/component.h"

namespace Game::Scripts::Characters {

class CharacterHolderController : public engine::Component {
public:
    BUMPA_COMPONENT(CharacterHolderController)

    /// Nothing to dress until the character bodies exist.
    void GetEnemyAppearanceSet() {}
};

}  // namespace Game::Scripts::Characters
