#pragma once
// A character of the match, the player's or an enemy's: its state, its upgrade level (held by its body),
// its plain movement switches and the jump onto a target — turning towards it, the arc onto it, being
// seated on it, the target's reaction and the damage rule, chaining on to a connected target, the jump
// back down and standing up again. A character is itself a target for the others.
#include <functional>
#include <set>
#include <vector>

#include "engine/core/event.h"
#include "engine/math/vector.h"
#include "engine/physics/layer_mask.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "engine/visuals/particle_effect.h"
#include "game/bodies/body_owner.h"
#include "game/characters/char_state.h"
#include "game/characters/trajectory_builder.h"
#include "game/level_objects/collector.h"
#include "game/level_objects/ijump_target.h"

namespace Game::Scripts::Bodies {
class BodyBehaviour;
class IkSwapBehaviour;
}  // namespace Game::Scripts::Bodies

namespace Game::Scripts::Characters {

class CharacterController : public engine::Component,
                            public IJumpTarget,
                            public Bodies::BodyOwner,
                            public LevelObjects::Collector {
public:
    BUMPA_COMPONENT(CharacterController)
    using Action = std::function<void()>;

    /// The time a character turns towards its target, flies onto it and jumps back down.
    static constexpr float kTurnDuration = 0.1f;
    static constexpr float kJumpDuration = 0.6f;
    static constexpr float kJumpBackDuration = 0.7f;
    static constexpr float kSeatDuration = 0.2f;
    /// Real time between the squash and the landing's result, and before standing up after a jump back.
    static constexpr float kResolveDelay = 0.2f;
    static constexpr float kStandUpDelay = 1.0f;
    /// A connected target this far off the jumper's heading or more ends a chain.
    static constexpr float kChainSightAngle = 60.0f;
    /// How far a jump back that would miss the platform looks for walkable ground to hop onto.
    static constexpr float kLandingSearchRadius = 20.0f;
    /// The seated jumper's pose on the target's sitting point.
    static constexpr engine::Vector3 kSeatAngles{-114, 0, 0};

    /// Raised once, when the character is eliminated.
    engine::Event<CharacterController*> Eliminated;
    /// Points shown by the floating combo text; nothing in the characters raises it.
    static inline engine::Event<int> PointEarned;
    /// A character landed on (target, jumper): the squash or the bounce off it starts now.
    static inline engine::Event<CharacterController*, IJumpTarget*> JumpedOn;
    /// A character is back on the ground after a jump of its own.
    static inline engine::Event<CharacterController*> Landed;
    /// Any character's Eliminated, for whoever watches them all.
    static inline engine::Event<CharacterController*> AnyEliminated;

    bool IsEliminated() const { return _isEliminated; }
    Bodies::BodyBehaviour* Body() const;
    bool CanMove() const { return _canMove; }
    CharState State() const { return _state; }
    bool IsAlive() const { return _state != CharState::Dead; }
    engine::Transform* SittingPoint() const override { return _sittingPoint.Get(); }
    /// 1, 0.75, then 0.5 from level 2 on: a bigger bottom runs slower.
    float ButtSpeedFactor() const;
    float MovementSpeed() const { return _movementSpeed * ButtSpeedFactor(); }

    // What a jumper sees of this character.
    IJumpTarget* ConnectedTarget() const override { return nullptr; }
    engine::Transform& transform() const override { return Component::transform(); }
    engine::Transform* JumpDestination() const override { return _jumpDestination.Get(); }
    int Level() const override;
    /// Only a running character can be jumped on.
    bool CanBeJumpedOn() const override { return _state == CharState::Moving; }
    bool IsBuffer() const override { return false; }
    virtual bool IsMoving() const { return _isMoving; }
    bool IsPlayer() const override { return false; }

    virtual void Initialize();
    virtual void Dispose();
    virtual void Eliminate();
    void OnJumpStart() override;
    void OnJumpComplete(IJumpTarget* jumpingTransform, Action onComplete) override;
    virtual void Move();
    virtual void Stop();
    virtual void StandUp(bool smooth);
    virtual void Jump(engine::Vector3 target, Action onComplete);
    virtual void Jump(std::vector<engine::Vector3> path, Action onComplete);
    /// The jump onto a target: turn, arc, seat, the target's reaction, then on along the chain or back down.
    virtual void JumpTo(IJumpTarget* target);
    virtual void BodyOnUpgradeLevelChanged(int level);
    virtual void OnMatchEnded(bool success);
    /// Nothing here; the player and the enemies start their own way.
    virtual void OnMatchStarted() {}

    bool CanCollect() const override { return _state == CharState::Moving; }
    void Upgrade() override;
    void Downgrade() override;
    void ResetUpgrades();

    void OnDestroy() override;
    void Configure(engine::Archive& a) override;

protected:
    virtual void RegisterEvents();
    virtual void UnregisterEvents();
    void LookAt(engine::Transform& target, Action onComplete);
    bool IsInSight(const engine::Transform& target, float sightAngle) const;
    void JumpBack(Action onComplete);
    std::vector<engine::Vector3> GetJumpPath(engine::Vector3 endPoint) const;
    Trajectory GetForwardJumpPath() const;
    Trajectory GetBackWardJumpPath() const;
    void SetState(CharState state) { _state = state; }

    float _movementSpeed = 4;
    engine::Ref<engine::Transform> _sittingPoint;
    engine::Ref<engine::Transform> _jumpDestination;
    engine::Ref<engine::Transform> _forwardJumpDirection;
    engine::Ref<engine::Transform> _backwardJumpDirection;
    engine::LayerMask _platformLayer;
    float _jumpForce = 50;
    engine::Ref<Bodies::IkSwapBehaviour> _ikSwapBehaviour;
    engine::Ref<engine::ParticleEffect> _puffParticle;

private:
    void ResetTransform();
    void ResetParent();
    void JumpPath(const std::vector<engine::Vector3>& path, Action onComplete);
    void PlaceTargetOnSittingPoint(engine::Transform& target, Action onPlaced);
    Trajectory CreateTrajectory(const engine::Transform* directionReference) const;
    void ShootLevelSuccessWord(int level, Action onStartAction, Action onCompleteAction);
    /// What a landing of `jumperLevel` does to this character; `withPlayer` when she is either side of it.
    void ResolveLanding(int jumperLevel, bool withPlayer);
    void ContinueAfterLanding(IJumpTarget* target, bool win);

    bool _isEliminated = false;
    engine::Ref<Bodies::BodyBehaviour> _body;
    bool _canMove = false;
    bool _isMoving = false;
    CharState _state = CharState::Waiting;
    engine::Ref<engine::Transform> _defaultParent;
    TrajectoryBuilder _trajectoryBuilder;
    /// The targets already visited in the current jump chain.
    std::set<const IJumpTarget*> _jumpedTargetsTempList;
};

}  // namespace Game::Scripts::Characters
