/*
 * Handles a landing on a squashable object and its link to the nearest neighbour. A jump reserves
 * the object, the landing seats the jumper and starts the derived class's Squish, and when that
 * calls back the levels decide between bouncing off and Explode. Links are searched anew whenever
 * a jump target is placed, so they follow what lies on the platform at that moment.
 */
#include "game/level_objects/base_squishable_behaviour.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/component_cast.h"
#include "engine/scene/game_object.h"
#include "engine/tween/transform_tweens.h"
#include "game/data/game_moments.h"
#include "game/level_objects/spawn_controller.h"

namespace Game::Scripts::LevelObjects {

using Characters::IJumpTarget;

void BaseSquishableBehaviour::Configure(engine::Archive& a) {
    a.Field("_level", _level)
        .Field("_skinnedMeshRenderer", _skinnedMeshRenderer)
        .Field("_secondaryRenderer", _secondaryRenderer)
        .Field("_jumpDestination", _jumpDestination)
        .Field("_sittingPoint", _sittingPoint)
        .Field("_primaryMaterialList", _primaryMaterialList)
        .Field("_secondaryMaterialList", _secondaryMaterialList);
}

IJumpTarget* BaseSquishableBehaviour::ConnectedTarget() const {
    return engine::ComponentCast<IJumpTarget>(_connectedTarget.Get());
}

bool BaseSquishableBehaviour::CanBeJumpedOn() const {
    return !Reserved() && gameObject().ActiveInHierarchy();
}

void BaseSquishableBehaviour::SetSquishValue(float value) {
    _squishValue = std::clamp(value, 0.0f, 1.0f);
    UpdateSittingPointPosition(_squishValue);
}

void BaseSquishableBehaviour::Initialize() {
    TakeRandomMaterialSet();
}

void BaseSquishableBehaviour::TakeRandomMaterialSet() {
    // The lists are paired by index: one random i picks both colours, so unequal lengths could
    // read past the end of the shorter one.
    if (_primaryMaterialList.size() != _secondaryMaterialList.size()) {
        engine::Log::Error("Invalid material list");
        return;
    }
    if (_primaryMaterialList.empty()) return;
    int i = engine::Random::Range(0, static_cast<int>(_primaryMaterialList.size()));
    if (auto* r = _skinnedMeshRenderer.Get()) r->SetColor(_primaryMaterialList[size_t(i)]);
    if (auto* r = _secondaryRenderer.Get()) r->SetColor(_secondaryMaterialList[size_t(i)]);
    _color = _primaryMaterialList[size_t(i)];
}

void BaseSquishableBehaviour::OnInteractableSpawned(BaseInteractableBehaviour* interactableBehaviour) {
    // Food and walls cannot be linked to, so placing one does not cost a new search.
    if (engine::ComponentCast<IJumpTarget>(interactableBehaviour)) UpdateConnectedTarget();
}

void BaseSquishableBehaviour::UpdateConnectedTarget() {
    _connectedTarget = nullptr;
    SpawnController* spawner = SpawnController::Instance();
    if (!spawner) return;
    engine::Vector3 here = Component::transform().Position();
    // Starting at the limit makes one comparison do both jobs: with neighbours at 4 and 5.5 the
    // one at 4 wins, and one at exactly 6 fails the strict test and is never linked.
    float best = kLinkDistance;
    for (const SpawnPointData& p : spawner->InteractablesSpawnPoints()) {
        BaseInteractableBehaviour* other = p.BaseInteractableBehaviour.Get();
        // A point can be empty or its object gone, and the object's own point is in the list too;
        // without the last test it would link to itself at distance 0.
        if (!p.HasItem || !other || other == this) continue;
        float d = engine::Vector3::Distance(here, other->transform().Position());
        if (d < best && engine::ComponentCast<IJumpTarget>(other)) {
            best = d;
            _connectedTarget = other;
        }
    }
}

void BaseSquishableBehaviour::OnJumpComplete(IJumpTarget* jumper, Action onComplete) {
    if (engine::Transform* seat = _sittingPoint.Get()) jumper->transform().SetParent(seat, true);
    engine::DoKill(jumper->transform(), false);
    // Copied now because the callback runs after the squish, when the jumper may no longer exist.
    int jumperLevel = jumper->Level();
    bool byPlayer = jumper->IsPlayer();
    Feedback::GameMoments::Raise(Feedback::Moment::Squashed, {byPlayer});
    engine::Ref<engine::Component> self(this);
    Squish([self, this, jumperLevel, byPlayer, onComplete = std::move(onComplete)] {
        if (self.Get()) {
            // With the default level 2, a jumper of level 1 bounces off and one of level 2 or 3
            // bursts the object.
            if (jumperLevel < _level) {
                Feedback::GameMoments::Raise(Feedback::Moment::BouncedOff, {byPlayer});
                // Only a bounce frees the object. A bursting one stays reserved, so CanBeJumpedOn
                // keeps refusing new jumpers until OnEnable clears the flag.
                RemoveReserve();
            } else
                Explode();
        }
        if (onComplete) onComplete();
    });
}

}  // namespace Game::Scripts::LevelObjects
