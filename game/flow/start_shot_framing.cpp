#include "game/flow/start_shot_framing.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "game/characters/character_controller.h"
#include "game/characters/match_controller.h"
#include "game/flow/bumpa_level_behaviour.h"

namespace Game::Scripts::Behaviours {

void StartShotFraming::Awake() {
    _basePosition = transform().Position();
}

void StartShotFraming::OnEnable() {
    // A level's opening cuts to this shot: it must stand over the new player before the brain looks.
    Frame();
}

void StartShotFraming::LateUpdate() {
    Frame();
}

void StartShotFraming::Frame() {
    Controllers::MatchController* match = BumpaLevelBehaviour::CurrentMatch();
    Characters::CharacterController* player = match ? match->Player() : nullptr;
    engine::Vector3 look = transform().Forward();
    if (!player || look.y > -0.05f) {
        transform().SetPosition(_basePosition);
        return;
    }
    engine::Vector3 at = player->transform().Position();
    // Where the configured shot's line of sight meets the ground she stands on.
    engine::Vector3 focus = _basePosition + look * ((_basePosition.y - at.y) / -look.y);
    engine::Vector3 ahead = engine::Vector3{look.x, 0, look.z}.Normalized();
    engine::Vector3 side{ahead.z, 0, -ahead.x};
    engine::Vector3 d{at.x - focus.x, 0, at.z - focus.z};
    float a = engine::Vector3::Dot(d, ahead), s = engine::Vector3::Dot(d, side);
    engine::Vector3 slide = ahead * (a - std::clamp(a, -_reachBehind, _reachAhead)) +
                            side * (s - std::clamp(s, -_reachSide, _reachSide));
    transform().SetPosition(_basePosition + slide);
}

}  // namespace Game::Scripts::Behaviours
