/*
 * Gives Bullet's dispatcher a direct contact test for one sphere and one capsule. The factory from
 * `SphereCapsuleContacts` builds an algorithm object for a pair in the dispatcher's memory, and
 * `capsuleFirst`, fixed when the factory is made, tells that object which side is which. Each
 * `processCollision` reduces the capsule to its inner segment, finds the point of it nearest the
 * sphere's centre and reports at most one contact, into a manifold the algorithm holds until it is
 * destroyed.
 */
#include "engine/physics/sphere_capsule_contact.h"

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

namespace engine::physics_detail {

namespace {

class SphereCapsuleAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    SphereCapsuleAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                           const btCollisionObjectWrapper* b, bool capsuleFirst)
        : btActivatingCollisionAlgorithm(ci, a, b), capsuleFirst_(capsuleFirst) {}

    ~SphereCapsuleAlgorithm() override {
        // Still null when the pair was destroyed before its first test.
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                          const btDispatcherInfo&, btManifoldResult* out) override {
        // Made on the first test, as the general convex test makes its own, for the pair's two objects.
        if (!manifold_)
            manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
        out->setPersistentManifold(manifold_);

        const btCollisionObjectWrapper* sphereSide = capsuleFirst_ ? b : a;
        const btCollisionObjectWrapper* capsuleSide = capsuleFirst_ ? a : b;
        // The casts are unchecked, so `capsuleFirst` must match the order of the shape types the
        // factory is registered for.
        const auto* sphere = static_cast<const btSphereShape*>(sphereSide->getCollisionShape());
        const auto* capsule = static_cast<const btCapsuleShape*>(capsuleSide->getCollisionShape());
        const btTransform& pose = capsuleSide->getWorldTransform();
        btVector3 axis = pose.getBasis().getColumn(capsule->getUpAxis()) * capsule->getHalfHeight();
        const btVector3 centre = sphereSide->getWorldTransform().getOrigin();
        const btVector3 from = pose.getOrigin() - axis;
        const btVector3 segment = axis * 2;

        // The point of the capsule's segment nearest to the sphere's centre.
        btScalar t = segment.dot(centre - from);
        const btScalar length2 = segment.length2();
        // `segment` is not of unit length, so the dot product is divided by the squared length to
        // give a fraction from 0 to 1. With a segment of length 2 and a centre 1.5 along it, 3 / 4
        // = 0.75. A capsule of no length takes 0, which avoids dividing by zero.
        t = t <= 0 || length2 <= 0 ? 0 : t >= length2 ? 1 : t / length2;
        const btVector3 nearest = from + segment * t;

        btVector3 away = centre - nearest;  // from the capsule towards the sphere
        const btScalar distance = away.length();
        const btScalar rs = sphere->getRadius(), rc = capsule->getRadius();
        // Negative when the two overlap: distance 0.7 with radii 0.5 and 0.3 gives -0.1.
        const btScalar depth = distance - rs - rc;
        if (depth > manifold_->getContactBreakingThreshold() + out->m_closestPointDistanceThreshold) {
            // No new point, but those kept from earlier tests must still be updated, or dropped
            // once the objects have parted.
            out->refreshContactPoints();
            return;
        }
        if (distance > SIMD_EPSILON) {
            away /= distance;
        } else {
            // The centre on the segment itself: out sideways, across the axis.
            btVector3 side, other;
            // btPlaneSpace1 needs a unit vector; a segment of no length cannot be normalized, so
            // the y axis stands in.
            btPlaneSpace1(segment.length2() > 0 ? segment.normalized() : btVector3(0, 1, 0), side, other);
            away = side;
        }
        // The normal points from the pair's second object to its first, the point lies on the second.
        if (capsuleFirst_)
            out->addContactPoint(-away, centre - away * rs, depth);
        else
            out->addContactPoint(away, nearest + away * rc, depth);
        out->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;  // no continuous detection for these pairs
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_) manifolds.push_back(manifold_);
    }

private:
    btPersistentManifold* manifold_ = nullptr;
    bool capsuleFirst_;
};

struct CreateFunc final : btCollisionAlgorithmCreateFunc {
    bool capsuleFirst;
    explicit CreateFunc(bool first) : capsuleFirst(first) {}
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
        // The dispatcher frees this block itself after calling the destructor, so the object is
        // built in place and must not be deleted.
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereCapsuleAlgorithm));
        return new (mem) SphereCapsuleAlgorithm(ci, a, b, capsuleFirst);
    }
};

}  // namespace

std::unique_ptr<btCollisionAlgorithmCreateFunc> SphereCapsuleContacts(bool capsuleFirst) {
    return std::make_unique<CreateFunc>(capsuleFirst);
}

}  // namespace engine::physics_detail
