#pragma once
// Swaps two sets of IK target points, so that the limbs reach for one set while jumping and for the other
// while falling or sitting.
#include <vector>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Game::Scripts::Bodies {

class IkSwapBehaviour final : public engine::Component {
public:
    BUMPA_COMPONENT(IkSwapBehaviour)

    void Configure(engine::Archive& a) override;
    /// Exchanges the world positions of each pair when the pose changes; nothing when it is already in it.
    void SwapIkPoints(bool isJumping);
    bool IsJumping() const { return _isJumping; }

private:
    std::vector<engine::Ref<engine::Transform>> _jumpPoints;
    std::vector<engine::Ref<engine::Transform>> _fallPoints;
    bool _isJumping = true;
};

}  // namespace Game::Scripts::Bodies
