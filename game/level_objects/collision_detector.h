#pragma once
// Relays the contact callbacks of the collider on its object as events: the target detectors of the
// characters listen to them. The events are raised only when they have listeners.
#include "engine/core/event.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace Game::Scripts::LevelObjects {

class CollisionDetector : public engine::Component {
public:
    BUMPA_COMPONENT(CollisionDetector)

    engine::Event<engine::Collider*> TriggerEnter;
    engine::Event<engine::Collision*> CollisionEnter;
    engine::Event<engine::Collider*> TriggerExit;

    /// Switches the collider on or off.
    void Activate() { SetColliderEnabled(true); }
    void Deactivate() { SetColliderEnabled(false); }
    engine::Collider* Collider() const { return _collider.Get(); }

    void Awake() override { _collider = gameObject().GetComponent<engine::Collider>(); }
    void OnTriggerEnter(engine::Collider& other) override {
        if (TriggerEnter.HasHandlers()) TriggerEnter.Raise(&other);
    }
    void OnTriggerExit(engine::Collider& other) override {
        if (TriggerExit.HasHandlers()) TriggerExit.Raise(&other);
    }
    void OnCollisionEnter(engine::Collision& collision) override {
        if (CollisionEnter.HasHandlers()) CollisionEnter.Raise(&collision);
    }

private:
    void SetColliderEnabled(bool on) {
        if (!_collider) _collider = gameObject().GetComponent<engine::Collider>();
        if (engine::Collider* c = _collider.Get()) c->SetEnabled(on);
    }

    engine::Ref<engine::Collider> _collider;
};

}  // namespace Game::Scripts::LevelObjects
