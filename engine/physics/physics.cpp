/*
 * Passes static physics queries on to the current PhysicsWorld, with the layer mask and trigger
 * choice packed into a QueryFilter. The ray and sphere overloads all end in the same Cast, a ray
 * being a sphere of radius 0. Without a world, queries find nothing and changes are dropped. The
 * accessors of RaycastHit and Collision start from collider() and give null when it does.
 */
#include "engine/physics/physics.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/project_settings.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/visuals/camera.h"

namespace engine {

namespace {
PhysicsWorld::QueryFilter Filter(int mask, QueryTriggerInteraction q) {
    return {mask, PhysicsWorld::HitsTriggers(q)};
}
}  // namespace

Transform* RaycastHit::transform() const {
    Collider* c = collider();
    return c ? &c->transform() : nullptr;
}
Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider();
    // Null has two meanings here: the collider is gone, or it has no rigid body on its object or a
    // parent.
    return c ? c->attachedRigidbody() : nullptr;
}

GameObject* Collision::gameObject() const {
    Collider* c = collider();
    return c ? &c->gameObject() : nullptr;
}
Transform* Collision::transform() const {
    Collider* c = collider();
    return c ? &c->transform() : nullptr;
}
Rigidbody* Collision::rigidbody() const {
    Collider* c = collider();
    return c ? c->attachedRigidbody() : nullptr;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    PhysicsWorld* w = PhysicsWorld::Current();
    // Without a world the cast is skipped and `hit` keeps whatever the caller had in it.
    return w && w->Cast(origin, direction, 0, maxDistance, Filter(layerMask, triggers), hit);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    // Serves only to satisfy the full overload; its contents are thrown away.
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld* w = PhysicsWorld::Current();
    // A negative or NaN radius fails this test and counts as a miss, while 0 passes and behaves
    // like Raycast.
    return w && radius >= 0 &&
           w->Cast(origin, direction, radius, maxDistance, Filter(layerMask, triggers), hit);
}

bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, int layerMask,
                         QueryTriggerInteraction triggers) {
    return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, layerMask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    PhysicsWorld* w = PhysicsWorld::Current();
    // Written as a negated comparison so that NaN is turned away too; `radius < 0` would let it
    // through.
    if (!w || !(radius >= 0)) return {};
    return w->Overlap(position, radius, Filter(layerMask, triggers));
}

bool Physics::CheckSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction triggers) {
    // Gathers the whole overlap list just to see whether it is empty, so it costs as much as
    // OverlapSphere.
    return !OverlapSphere(position, radius, layerMask, triggers).empty();
}

Vector3 Physics::gravity() {
    PhysicsWorld* w = PhysicsWorld::Current();
    // The project's configured gravity stands in until a world exists.
    return w ? w->gravity() : ProjectSettings::Current().gravity;
}

void Physics::SetGravity(Vector3 g) {
    // With no world the value is not remembered: gravity() goes on returning the project setting,
    // and a world made later does not learn of it from here.
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->SetGravity(g);
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->SyncTransforms();
}

}  // namespace engine
