#pragma once
// Keeps the opening shot on the player: the shot holds its configured height and angle and slides over
// the ground just far enough that she stands within reach of the point it looks at. Where she starts
// near that point (a short or round platform) it shows the field as configured; at the end of a long
// strip it moves down to her, so she is on the screen from the first frame.
#include "engine/math/vector.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"

namespace Game::Scripts::Behaviours {

class StartShotFraming : public engine::Component {
public:
    BUMPA_COMPONENT(StartShotFraming)

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
    void Configure(engine::Archive& a) override {
        a.Field("_reachBehind", _reachBehind)
            .Field("_reachAhead", _reachAhead)
            .Field("_reachSide", _reachSide);
    }

private:
    void Frame();

    engine::Vector3 _basePosition;
    /// How far (metres, on the ground) she may stand nearer the camera than the point the shot looks at.
    float _reachBehind = 8.0f;
    /// How far beyond that point, where she would be small near the top of the screen.
    float _reachAhead = 4.0f;
    /// How far to either side of it.
    float _reachSide = 3.5f;
};

}  // namespace Game::Scripts::Behaviours
