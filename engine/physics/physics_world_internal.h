#pragma once
// What the physics world's files share: conversions between our types and Bullet's, and the way back
// from a Bullet object to the body that owns it.
#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_world.h"
#include "engine/scene/game_object.h"

namespace engine::physics_detail {

inline btVector3 Bt(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {float(v.x()), float(v.y()), float(v.z())};
}
inline btQuaternion Bt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(float(q.x()), float(q.y()), float(q.z()), float(q.w())).Normalized();
}

inline ColliderBody* BodyOf(const btCollisionObject* o) {
    return o ? static_cast<ColliderBody*>(o->getUserPointer()) : nullptr;
}

/// The object is leaving the world: inactive, or it or a parent is being destroyed.
inline bool IsGoingAway(const GameObject& o) {
    if (!o.ActiveInHierarchy()) return true;
    for (const GameObject* g = &o; g; g = g->Parent())
        if (g->IsPendingDestroy()) return true;
    return false;
}

}  // namespace engine::physics_detail
