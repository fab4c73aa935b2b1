/*
 * Holds a rigid body's settings and connects them to the physics world. Setters for mass, drag,
 * constraints and the kinematic flag have the world rebuild what is attached, while velocities go
 * straight to the Bullet body when there is one. Forces and moves are only gathered here, in
 * public fields. OnEnable and OnDisable join and leave the world, and inWorld records which side
 * of that the body is on.
 */
#include "engine/physics/rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {
constexpr float kDegPerRad = 57.2957795f;

// The simulated body of this rigid body, when it has one now.
btRigidBody* Simulated(const Rigidbody& rb) {
    // A collider counts only if its body is dynamic and belongs to this very rigid body. On null,
    // callers fall back on the stored velocities.
    for (auto& component : rb.gameObject().Components())
        if (auto* c = dynamic_cast<Collider*>(component.get()))
            if (c->body && c->body->dynamic && c->body->rigidbody.Get() == &rb) return c->body->rigid;
    return nullptr;
}
}  // namespace

void Rigidbody::SetMass(float m) {
    // Keeps the mass above zero: SetMass(0) stores 0.0001.
    mass_ = std::max(m, 1e-4f);
    Changed();
}
void Rigidbody::SetIsKinematic(bool on) {
    if (on == isKinematic_) return;
    isKinematic_ = on;
    Changed();
}
void Rigidbody::SetUseGravity(bool on) {
    useGravity_ = on;
}
void Rigidbody::SetDrag(float d) {
    drag_ = std::max(d, 0.0f);
    Changed();
}
void Rigidbody::SetConstraints(int flags) {
    constraints_ = flags;
    Changed();
}

void Rigidbody::Changed() {
    if (!inWorld) return;
    if (auto* w = PhysicsWorld::Current()) w->RebuildAttached(*this);
}

Vector3 Rigidbody::velocity() const {
    if (btRigidBody* b = Simulated(*this)) {
        auto v = b->getLinearVelocity();
        return {float(v.x()), float(v.y()), float(v.z())};
    }
    return storedVelocity;
}

void Rigidbody::SetVelocity(Vector3 v) {
    // Stored even when a Bullet body exists, though velocity() then reads the live value.
    storedVelocity = v;
    if (btRigidBody* b = Simulated(*this)) b->setLinearVelocity(btVector3(v.x, v.y, v.z));
}

Vector3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = Simulated(*this)) {
        // Callers work in degrees per second and Bullet in radians: 3.14 there reads as about 180
        // here.
        auto v = b->getAngularVelocity() * kDegPerRad;
        return {float(v.x()), float(v.y()), float(v.z())};
    }
    return storedAngularVelocity;
}

void Rigidbody::SetAngularVelocity(Vector3 v) {
    storedAngularVelocity = v;
    if (btRigidBody* b = Simulated(*this)) b->setAngularVelocity(btVector3(v.x, v.y, v.z) / kDegPerRad);
}

// Mass is applied at the time of the call, so both sums are independent of mode: at mass 2, an
// acceleration of 3 adds a force of 6. Kinematic bodies drop the call.
void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (isKinematic_) return;
    switch (mode) {
        case ForceMode::Force:
            pendingForce += force;
            break;
        case ForceMode::Acceleration:
            pendingForce += force * mass_;
            break;
        case ForceMode::Impulse:
            pendingImpulse += force;
            break;
        case ForceMode::VelocityChange:
            pendingImpulse += force * mass_;
            break;
    }
}

Vector3 Rigidbody::position() const {
    return inWorld ? currentPose.position : transform().Position();
}
Quaternion Rigidbody::rotation() const {
    return inWorld ? currentPose.rotation : transform().Rotation();
}

void Rigidbody::MovePosition(Vector3 p) {
    // The first move fills in the other half from the current pose. Later ones leave it alone, so
    // MovePosition and MoveRotation combine in either order.
    if (!hasPendingMove) pendingMove.rotation = rotation();
    pendingMove.position = p;
    hasPendingMove = true;
}
void Rigidbody::MoveRotation(Quaternion q) {
    if (!hasPendingMove) pendingMove.position = position();
    pendingMove.rotation = q.Normalized();
    hasPendingMove = true;
}

void Rigidbody::Configure(Archive& a) {
    a.Field("mass", mass_)
        .Field("drag", drag_)
        .Field("isKinematic", isKinematic_)
        .Field("useGravity", useGravity_)
        .Field("constraints", constraints_)
        .Field("interpolation", interpolation_);
    if (a.IsReading()) {
        // Written as a negation so that a mass that is not a number is caught too.
        if (!(mass_ > 0)) {
            a.AddError(a.Context() + " field 'mass': expected a positive number");
            mass_ = 1;
        }
        if (int(interpolation_) < 0 || int(interpolation_) > 1) {
            a.AddError(a.Context() + " field 'interpolation': expected 0 (none) or 1 (interpolate)");
            interpolation_ = RigidbodyInterpolation::None;
        }
    }
}

void Rigidbody::OnEnable() {
    if (auto* w = PhysicsWorld::Current()) {
        inWorld = true;
        w->AddRigidbody(*this);
    }
}

void Rigidbody::OnDisable() {
    if (!inWorld) return;
    // Cleared before the removal, so a setter called during it does not ask for a rebuild.
    inWorld = false;
    if (auto* w = PhysicsWorld::Current()) w->RemoveRigidbody(*this);
}

}  // namespace engine
