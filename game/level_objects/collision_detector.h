#pragma once
// Relays the contacts of the collider on its object as events: the characters use it as the detection
// volume for their jump targets.
#include "engine/core/event.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/scene/component.h"

namespace Game::Scripts::LevelObjects {

class CollisionDetector final : public engine::Component {
public:
    BUMPA_COMPONENT(CollisionDetector)

    /// The other collider; valid during the call.
    engine::Event<engine::Collider*> TriggerEnter;
    engine::Event<engine::Collision*> CollisionEnter;
    engine::Event<engine::Collider*> TriggerExit;

    void Activate() { SetColliderEnabled(true); }
    void Deactivate() { SetColliderEnabled(false); }
    engine::Collider* Collider() const { return _collider.Get(); }

    void Awake() override { _collider = GetComponent<engine::Collider>(); }
    void OnTriggerEnter(engine::Collider& other) override { TriggerEnter.Raise(&other); }
    void OnTriggerExit(engine::Collider& other) override { TriggerExit.Raise(&other); }
    void OnCollisionEnter(engine::Collision& collision) override { CollisionEnter.Raise(&collision); }

private:
    void SetColliderEnabled(bool on) {
        if (!_collider) _collider = GetComponent<engine::Collider>();
        if (engine::Collider* c = _collider.Get()) c->SetEnabled(on);
    }

    engine::Ref<engine::Collider> _collider;
};

}  // namespace Game::Scripts::LevelObjects
