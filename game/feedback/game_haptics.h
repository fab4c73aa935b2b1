#pragma once
// Short vibrations for the player's jump, a squash she is part of, an elimination and the credited
// coins, sent through the engine's haptics seam while the stored "Vibration" stat is on.
#include "engine/scene/component.h"
#include "game/data/game_moments.h"

namespace Game::Scripts::Feedback {

class GameHaptics : public engine::Component {
public:
    BUMPA_COMPONENT(GameHaptics)

    void Awake() override;
    void OnDestroy() override;

private:
    void OnMoment(Moment moment, const MomentInfo& info);
};

}  // namespace Game::Scripts::Feedback
