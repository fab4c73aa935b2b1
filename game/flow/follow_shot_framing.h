#pragma once
// Keeps the follow shot readable: it pulls back as the player grows, swings to hold the nearest enemy
// within reach on screen beside her, and aims inward at the platform's edge so the shot shows ground,
// not sky (never by more than that inset, so she stays in view). It sits on the follow shot's object and
// adjusts that shot's offsets before the brain moves.
#include "engine/math/vector.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/visuals/virtual_camera.h"

namespace Game::Scripts::Characters {
class CharacterController;
}

namespace Game::Scripts::Behaviours {

class FollowShotFraming : public engine::Component {
public:
    BUMPA_COMPONENT(FollowShotFraming)

    /// An enemy this near the player (metres, on the ground) is kept in the shot.
    static constexpr float kEnemyReach = 6.0f;

    /// The enemy the shot holds beside the player this frame; null when none is within reach.
    Characters::CharacterController* FramedEnemy() const { return _framed; }

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
    void Configure(engine::Archive& a) override {
        a.Field("_pullBackPerLevel", _pullBackPerLevel)
            .Field("_margin", _margin)
            .Field("_edgeInset", _edgeInset)
            .Field("_damping", _damping);
    }

private:
    struct Goal {
        float distance = 1;   // times the configured offset
        engine::Vector3 aim;  // from the player towards what else the shot holds
    };
    Goal Frame(engine::Vector3 player, float aspect);

    engine::Ref<engine::VirtualCamera> _shot;
    engine::Vector3 _baseOffset;
    float _distance = 1;
    engine::Vector3 _aim;
    bool _fresh = true;
    Characters::CharacterController* _framed = nullptr;
    /// Added to the shot's distance (as a share of it) for each upgrade level of the player.
    float _pullBackPerLevel = 0.09f;
    /// Ground kept visible around the framed enemy, metres.
    float _margin = 1.6f;
    /// How far inside the platform's rim the shot aims at most, metres.
    float _edgeInset = 3.5f;
    /// Seconds the framing takes to settle on a new goal.
    float _damping = 0.6f;
};

}  // namespace Game::Scripts::Behaviours
