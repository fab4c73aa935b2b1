// The physics world's queries: sphere and ray casts for the nearest hit, and sphere overlaps.
#include <algorithm>
#include <bit>
#include <cmath>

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

namespace {

// The ray (or the swept sphere's ray) as Bullet's broad phase tests bounds against it.
struct BroadRay {
    btVector3 from, to, inverse, aabbMin, aabbMax;
    unsigned int signs[3];
    btScalar lambdaMax;

    BroadRay(Vector3 origin, Vector3 d, float reach, float radius) {
        from = Bt(origin);
        to = Bt(origin + d * reach);
        btVector3 dir = to - from;
        dir.normalize();
        inverse = btVector3(dir[0] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[0],
                            dir[1] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[1],
                            dir[2] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[2]);
        for (int i = 0; i < 3; ++i) signs[i] = inverse[i] < 0;
        lambdaMax = dir.dot(to - from);
        aabbMax = btVector3(radius, radius, radius);
        aabbMin = -aabbMax;
    }
    /// The broad phase's own test of a leaf: it reaches a body exactly when this holds, as the tree's
    /// inner bounds hold their leaves' and the test can only pass on a larger box.
    bool Reaches(const btCollisionObject& object) const {
        const auto* proxy = static_cast<const btDbvtProxy*>(object.getBroadphaseHandle());
        if (!proxy || !proxy->leaf) return false;
        btVector3 bounds[2] = {proxy->leaf->volume.Mins() - aabbMax, proxy->leaf->volume.Maxs() - aabbMin};
        btScalar tmin = 1;
        return btRayAabb2(from, inverse, signs, bounds, tmin, 0, lambdaMax);
    }
};

// A cast against layers that hold few bodies tests those bodies' bounds itself rather than walking the
// broad phase's trees.
constexpr size_t kFewBodies = 32;

}  // namespace

bool PhysicsWorld::Cast(Vector3 origin, Vector3 direction, float radius, float maxDistance,
                        QueryFilter filter, RaycastHit& hit) {
    Vector3 d = direction.Normalized();
    if (d == Vector3::Zero() || !(maxDistance >= 0)) return false;
    SyncTransforms();
    float reach = std::min(maxDistance, 1e6f);
    BroadRay ray(origin, d, reach, radius);
    auto candidates = bodyScratch_.Take();
    // The nearest hit, the earlier joined on a tie: the same whatever order the candidates come in,
    // unless a distance is not a number, when only the broad phase's own order gives the answer.
    const ColliderBody* best = nullptr;
    ShapeHit bestHit;
    bool unordered = false,
         direct = FewBodiesOn(filter.layerMask) && std::isfinite(origin.x + origin.y + origin.z);
    auto consider = [&] {
        for (ColliderBody* b : *candidates) {
            if (!Passes(*b, filter)) continue;
            auto h = SweepSphere(b->shape, origin, d, radius, reach);
            if (!h) continue;
            unordered = unordered || std::isnan(h->distance);
            if (!best || h->distance < bestHit.distance ||
                (h->distance == bestHit.distance && b->serial < best->serial)) {
                best = b;
                bestHit = *h;
            }
        }
    };
    if (direct) {
        for (unsigned m = unsigned(filter.layerMask); m != 0; m &= m - 1)
            for (ColliderBody* b : byLayer_[size_t(std::countr_zero(m))])
                if (b->unbounded || ray.Reaches(*b->object)) candidates->push_back(b);
        consider();
    }
    if (!direct || unordered) {
        candidates->clear();
        best = nullptr;
        unordered = false;
        RayCandidates cb;
        cb.out = &*candidates;
        cb.m_rayDirectionInverse = ray.inverse;
        for (int i = 0; i < 3; ++i) cb.m_signs[i] = ray.signs[i];
        cb.m_lambda_max = ray.lambdaMax;
        broadphase_->rayTest(ray.from, ray.to, cb, ray.aabbMin, ray.aabbMax);
        // Where the broad phase still has a body's old bounds, the body's own shape decides. A body
        // listed twice is tested twice to the same end.
        candidates->insert(candidates->end(), unbounded_.begin(), unbounded_.end());
        consider();
    }
    if (!best) return false;
    hit.point = bestHit.point;
    hit.normal = bestHit.normal;
    hit.distance = bestHit.distance;
    hit.colliderRef = best->colliderRef;
    return true;
}

bool PhysicsWorld::FewBodiesOn(int layerMask) const {
    if (oddLayerBodies_ > 0) return false;
    size_t count = 0;
    for (unsigned m = unsigned(layerMask); m != 0; m &= m - 1)
        count += byLayer_[size_t(std::countr_zero(m))].size();
    return count <= kFewBodies;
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
