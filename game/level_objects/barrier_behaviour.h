#pragma once
// Marks an object as a barrier at the edge of a platform; it has no behaviour of its own.
#include "engine/scene/component.h"

namespace Game::Scripts::LevelObjects {

class BarrierBehaviour final : public engine::Component {
public:
    BUMPA_COMPONENT(BarrierBehaviour)
};

}  // namespace Game::Scripts::LevelObjects
