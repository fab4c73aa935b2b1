#pragma once
// Dresses the enemy bodies among its children so that no two look alike while there are enough
// hairstyles and colours: each gets a hairstyle, a top colour and a bottom colour drawn without
// replacement.
#include <vector>

#include "engine/math/color.h"
#include "engine/scene/component.h"

namespace Game::Scripts::Characters {

class CharacterHolderController : public engine::Component {
public:
    BUMPA_COMPONENT(CharacterHolderController)

    /// The clothes colours, in drawing order.
    static std::vector<engine::Color> ClothesColors();

    /// Gives every active enemy body among the children its hairstyle and clothes colours.
    void GetEnemyAppearanceSet();
};

}  // namespace Game::Scripts::Characters
