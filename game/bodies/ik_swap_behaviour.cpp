/*
 * Pairs the points of two lists by index and trades their world positions, so one exchange changes
 * the pose and the next restores it.
 */
#include "game/bodies/ik_swap_behaviour.h"

#include "engine/core/log.h"

namespace Game::Scripts::Bodies {

void IkSwapBehaviour::Configure(engine::Archive& a) {
    a.Field("_jumpPoints", _jumpPoints).Field("_fallPoints", _fallPoints);
}

void IkSwapBehaviour::SwapIkPoints(bool isJumping) {
    // A second exchange would undo the first. The flag starts true, so a first call with false
    // does swap.
    if (isJumping == _isJumping) return;
    _isJumping = isJumping;
    if (_jumpPoints.size() != _fallPoints.size()) {
        engine::Log::Error("Invalid IK Points");
        return;
    }
    for (size_t i = 0; i < _jumpPoints.size(); ++i) {
        engine::Transform* a = _jumpPoints[i].Get();
        engine::Transform* b = _fallPoints[i].Get();
        if (!a || !b) continue;  // a point destroyed with its object has nothing to exchange
        engine::Vector3 p = a->Position();
        a->SetPosition(b->Position());
        b->SetPosition(p);
    }
}

}  // namespace Game::Scripts::Bodies
