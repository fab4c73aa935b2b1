#include "game/flow/follow_shot_framing.h"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "engine/visuals/camera.h"
#include "game/characters/character_controller.h"
#include "game/characters/match_controller.h"
#include "game/flow/bumpa_level_behaviour.h"

namespace Game::Scripts::Behaviours {

namespace {

constexpr float kDegToRad = 3.14159265f / 180.0f;

engine::Vector3 Flat(engine::Vector3 v) {
    return {v.x, 0, v.z};
}

// The platform is a box (long, square or turned); its object's scale is its size on the ground.
engine::Transform* Platform(const BumpaLevelBehaviour& level) {
    return level.transform().Find("Platform");
}

}  // namespace

void FollowShotFraming::Awake() {
    _shot = GetComponent<engine::VirtualCamera>();
    if (engine::VirtualCamera* shot = _shot.Get()) _baseOffset = shot->followOffset;
}

void FollowShotFraming::OnEnable() {
    _fresh = true;
}

FollowShotFraming::Goal FollowShotFraming::Frame(engine::Vector3 player, float aspect) {
    Goal goal;
    _framed = nullptr;
    BumpaLevelBehaviour* level = BumpaLevelBehaviour::Current();
    Controllers::MatchController* match = level ? level->MatchController() : nullptr;
    if (!match) return goal;
    if (Characters::CharacterController* me = match->Player())
        goal.distance = 1 + _pullBackPerLevel * float(me->Level());

    float nearest = kEnemyReach * kEnemyReach;
    engine::Vector3 toEnemy;
    for (const engine::Ref<Characters::CharacterController>& ref : match->Enemies()) {
        Characters::CharacterController* enemy = ref.Get();
        if (!enemy || enemy->IsEliminated()) continue;
        engine::Vector3 d = Flat(enemy->transform().Position() - player);
        float sq = d.SqrMagnitude();
        if (sq < nearest) nearest = sq, toEnemy = d, _framed = enemy;
    }
    if (_framed) {
        // Aim half way and pull back until both stand inside the narrower side of the screen.
        goal.aim = toEnemy * 0.5f;
        float vertical = std::tan(0.5f * _shot->fieldOfView * kDegToRad);
        float narrow = std::min(vertical, vertical * aspect);
        float needed = (0.5f * std::sqrt(nearest) + _margin) / narrow;
        goal.distance = std::max(goal.distance, needed / std::max(1.0f, _baseOffset.Magnitude()));
    }
    if (engine::Transform* platform = Platform(*level)) {
        // Aim no nearer the rim than the inset along either side, so the shot shows ground, not sky; the
        // pull is capped at the inset, so a long or narrow platform never aims the player off the screen.
        engine::Vector3 size = platform->LossyScale();
        engine::Vector3 right = Flat(platform->Right()).Normalized();
        engine::Vector3 forward = Flat(platform->Forward()).Normalized();
        engine::Vector3 at = Flat(player + goal.aim - platform->Position());
        float u = engine::Vector3::Dot(at, right), v = engine::Vector3::Dot(at, forward);
        float reachU = std::max(0.0f, 0.5f * size.x - _edgeInset);
        float reachV = std::max(0.0f, 0.5f * size.z - _edgeInset);
        engine::Vector3 pull =
            right * (std::clamp(u, -reachU, reachU) - u) + forward * (std::clamp(v, -reachV, reachV) - v);
        if (pull.SqrMagnitude() > _edgeInset * _edgeInset) pull = pull.Normalized() * _edgeInset;
        goal.aim += pull;
    }
    return goal;
}

void FollowShotFraming::LateUpdate() {
    engine::VirtualCamera* shot = _shot.Get();
    engine::Transform* target = shot ? shot->lookAt.Get() : nullptr;
    if (!target) return;
    engine::Camera* camera = engine::Camera::main();
    Goal goal = Frame(target->Position(), camera ? camera->Aspect() : 9.0f / 16.0f);
    float k = _fresh ? 1 : 1 - std::exp(-4.6f * engine::Runtime::Current().clock().DeltaTime() / _damping);
    _fresh = false;
    _distance = engine::mathf::Lerp(_distance, goal.distance, k);
    _aim = engine::Vector3::Lerp(_aim, goal.aim, k);
    shot->lookAtOffset = _aim;
    shot->followOffset = _baseOffset * _distance + _aim;
}

}  // namespace Game::Scripts::Behaviours
