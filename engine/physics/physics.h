#pragma once
// Scene queries and contact records. Casts report the nearest hit; a cast that starts touching or inside
// a collider does not hit that collider. Every query takes a layer mask and whether triggers count
// (UseGlobal: the project setting "queriesHitTriggers").
#include <vector>

#include "engine/core/object.h"
#include "engine/math/vector.h"
#include "engine/physics/collider.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;
struct Ray;

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Ref<Collider> colliderRef;

    Collider* collider() const { return colliderRef.Get(); }
    /// The hit collider's object's transform (null once it is gone).
    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // pointing from the other collider towards this one
    float separation = 0;
};

/// What a collision callback receives: the other side of the contact.
struct Collision {
    Ref<Collider> colliderRef;
    Vector3 relativeVelocity;
    std::vector<ContactPoint> contacts;

    Collider* collider() const { return colliderRef.Get(); }
    GameObject* gameObject() const;
    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

class Physics {
public:
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr int DefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
    static constexpr int AllLayers = ~0;
    static constexpr float kInfinity = 1e30f;

    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = kInfinity,
                           int layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// The colliders touching or inside the sphere, in the order they were added to the world.
    static std::vector<Collider*> OverlapSphere(
        Vector3 position, float radius, int layerMask = AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(Vector3 position, float radius, int layerMask = DefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    /// The world's gravity (from the project settings unless set).
    static Vector3 gravity();
    static void SetGravity(Vector3 g);
    /// Brings the physics world up to date with transforms moved since the last step or query.
    static void SyncTransforms();
};

}  // namespace engine
