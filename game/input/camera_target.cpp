/*
 * Moves its own transform towards a source transform, by a share of the remaining distance at each
 * step. The three update callbacks all lead to Follow, but just the one chosen by _updateMethod
 * does any work. Awake unpacks the axis choices into flags, so the follow types must be configured
 * before it runs.
 */
#include "game/input/camera_target.h"

#include "engine/math/mathf.h"
#include "engine/runtime/runtime.h"

namespace Game::Scripts::Controllers {

using engine::Vector3;

void CameraTarget::Configure(engine::Archive& a) {
    a.Field("_positionFollowType", _positionFollowType)
        .Field("_rotationFollowType", _rotationFollowType)
        .Field("_updateMethod", _updateMethod);
}

void CameraTarget::Awake() {
    int p = int(_positionFollowType), r = int(_rotationFollowType);
    // The enum values are bit masks: XZ is 5, so 5 & 1 and 5 & 4 are set and 5 & 2 is not, which
    // follows x and z.
    _followXPosition = p & 1, _followYPosition = p & 2, _followZPosition = p & 4;
    _followXRotation = r & 1, _followYRotation = r & 2, _followZRotation = r & 4;
}

void CameraTarget::SetSource(engine::Transform* source) {
    // Jumps to a new source on all axes, whatever the follow type, so there is no long glide from
    // the old place. A null source leaves the object where it is and ends the following.
    if (source) transform().SetPosition(source->Position());
    _source = source;
}

void CameraTarget::Update() {
    if (_updateMethod == UpdateMethod::Normal) Follow(engine::Runtime::Current().clock().DeltaTime());
}
void CameraTarget::LateUpdate() {
    if (_updateMethod == UpdateMethod::Late) Follow(engine::Runtime::Current().clock().DeltaTime());
}
void CameraTarget::FixedUpdate() {
    if (_updateMethod == UpdateMethod::Fixed) Follow(engine::Runtime::Current().clock().FixedDeltaTime());
}

void CameraTarget::Follow(float dt) {
    engine::Transform* source = _source.Get();
    if (!source) return;
    engine::Transform& me = transform();
    // At 0.0125 seconds per frame k is 0.5, half the way; from 0.025 seconds on it is 1 and the
    // object lands on the source. The clamp prevents overshoot on long frames.
    float k = engine::mathf::Clamp01(dt * 40);
    Vector3 from = me.Position(), to = source->Position();
    // An axis that is not followed has its own value as goal, so the interpolation leaves it
    // unchanged.
    Vector3 goal(_followXPosition ? to.x : from.x, _followYPosition ? to.y : from.y,
                 _followZPosition ? to.z : from.z);
    me.SetPosition(Vector3(engine::mathf::LerpUnclamped(from.x, goal.x, k),
                           engine::mathf::LerpUnclamped(from.y, goal.y, k),
                           engine::mathf::LerpUnclamped(from.z, goal.z, k)));
    // Euler angles cost inverse trigonometry: only the side some axis takes is worked out.
    const bool anyTheirs = _followXRotation || _followYRotation || _followZRotation;
    const bool allTheirs = _followXRotation && _followYRotation && _followZRotation;
    Vector3 mine = allTheirs ? Vector3{} : me.EulerAngles(),
            theirs = anyTheirs ? source->EulerAngles() : Vector3{};
    Vector3 angles(_followXRotation ? theirs.x : mine.x, _followYRotation ? theirs.y : mine.y,
                   _followZRotation ? theirs.z : mine.z);
    // With no rotation axis chosen the goal is the object's own rotation, and the turn changes
    // nothing.
    me.SetRotation(engine::Quaternion::Slerp(me.Rotation(), engine::Quaternion::Euler(angles), k));
}

}  // namespace Game::Scripts::Controllers
