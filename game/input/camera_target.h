#pragma once
// The object the level's cameras follow and look at: it trails a source transform (the player's
// character) with smoothing, on the chosen axes only, so the cameras do not shake with every step.
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Game::Scripts::Controllers {

enum class PositionFollowType { None = 0, X = 1, Y = 2, Z = 4, XY = 3, XZ = 5, YZ = 6, XYZ = 7 };
enum class RotationFollowType { None = 0, X = 1, Y = 2, Z = 4, XY = 3, XZ = 5, YZ = 6, XYZ = 7 };
enum class UpdateMethod { Normal = 0, Late = 1, Fixed = 2 };

class CameraTarget : public engine::Component {
public:
    BUMPA_COMPONENT(CameraTarget)

    void SetSource(engine::Transform* source);
    engine::Transform* Source() const { return _source.Get(); }

    void Configure(engine::Archive& a) override;
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;

private:
    void Follow(float dt);

    engine::Ref<engine::Transform> _source;
    PositionFollowType _positionFollowType = PositionFollowType::XYZ;
    RotationFollowType _rotationFollowType = RotationFollowType::None;
    UpdateMethod _updateMethod = UpdateMethod::Late;
    bool _followXPosition = false, _followYPosition = false, _followZPosition = false;
    bool _followXRotation = false, _followYRotation = false, _followZRotation = false;
};

}  // namespace Game::Scripts::Controllers
