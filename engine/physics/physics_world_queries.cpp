// The physics world's queries: sphere and ray casts for the nearest hit, and sphere overlaps.
#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/physics_world_internal.h"

namespace engine {

using namespace physics_detail;

namespace {

struct RayCandidates final : btBroadphaseRayCallback {
    std::vector<ColliderBody*>* out;
    bool process(const btBroadphaseProxy* proxy) override {
        if (auto* b = BodyOf(static_cast<btCollisionObject*>(proxy->m_clientObject))) out->push_back(b);
        return true;
    }
};

struct BoxCandidates final : btBroadphaseAabbCallback {
    std::vector<ColliderBody*>* out;
    bool process(const btBroadphaseProxy* proxy) override {
        if (auto* b = BodyOf(static_cast<btCollisionObject*>(proxy->m_clientObject))) out->push_back(b);
        return true;
    }
};

bool Passes(const ColliderBody& b, PhysicsWorld::QueryFilter f) {
    return ((f.layerMask >> b.layer) & 1) && (f.triggers || !b.trigger);
}

}  // namespace

bool PhysicsWorld::Cast(Vector3 origin, Vector3 direction, float radius, float maxDistance,
                        QueryFilter filter, RaycastHit& hit) {
    Vector3 d = direction.Normalized();
    if (d == Vector3::Zero() || !(maxDistance >= 0)) return false;
    SyncTransforms();
    float reach = std::min(maxDistance, 1e6f);
    auto candidates = bodyScratch_.Take();
    RayCandidates cb;
    cb.out = &*candidates;
    btVector3 from = Bt(origin), to = Bt(origin + d * reach);
    btVector3 dir = to - from;
    dir.normalize();
    cb.m_rayDirectionInverse = btVector3(dir[0] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[0],
                                         dir[1] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[1],
                                         dir[2] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[2]);
    cb.m_signs[0] = cb.m_rayDirectionInverse[0] < 0;
    cb.m_signs[1] = cb.m_rayDirectionInverse[1] < 0;
    cb.m_signs[2] = cb.m_rayDirectionInverse[2] < 0;
    cb.m_lambda_max = dir.dot(to - from);
    btVector3 r(radius, radius, radius);
    broadphase_->rayTest(from, to, cb, -r, r);
    // Where the broad phase still has a body's old bounds, the body's own shape decides. A body listed
    // twice is tested twice to the same end.
    candidates->insert(candidates->end(), unbounded_.begin(), unbounded_.end());

    const ColliderBody* best = nullptr;
    ShapeHit bestHit;
    for (ColliderBody* b : *candidates) {
        if (!Passes(*b, filter)) continue;
        auto h = SweepSphere(b->shape, origin, d, radius, reach);
        if (!h) continue;
        if (!best || h->distance < bestHit.distance ||
            (h->distance == bestHit.distance && b->serial < best->serial)) {
            best = b;
            bestHit = *h;
        }
    }
    if (!best) return false;
    hit.point = bestHit.point;
    hit.normal = bestHit.normal;
    hit.distance = bestHit.distance;
    hit.colliderRef = best->colliderRef;
    return true;
}

std::vector<Collider*> PhysicsWorld::Overlap(Vector3 center, float radius, QueryFilter filter) {
    SyncTransforms();
    std::vector<ColliderBody*> candidates;
    BoxCandidates cb;
    cb.out = &candidates;
    btVector3 r(radius, radius, radius);
    broadphase_->aabbTest(Bt(center) - r, Bt(center) + r, cb);
    candidates.insert(candidates.end(), unbounded_.begin(), unbounded_.end());
    std::sort(candidates.begin(), candidates.end(),
              [](const ColliderBody* a, const ColliderBody* b) { return a->serial < b->serial; });
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<Collider*> out;
    for (ColliderBody* b : candidates)
        if (Passes(*b, filter) && SphereOverlaps(b->shape, center, radius)) out.push_back(b->collider);
    return out;
}

}  // namespace engine
