#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/physics/collider.h"
#include "engine/physics/pair_cache.h"
#include "engine/physics/physics_world_internal.h"
#include "engine/physics/project_settings.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_capsule_contact.h"

namespace engine {

using namespace physics_detail;

namespace {

// Which pairs the broad phase lets through: the layer matrix, never two static colliders, never two
// colliders of one body.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        ColliderBody* a = BodyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        ColliderBody* b = BodyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return false;
        if (!a->rigidbody.Id() && !b->rigidbody.Id()) return false;
        if (a->rigidbody.Id() && a->rigidbody.Id() == b->rigidbody.Id()) return false;
        return ProjectSettings::Current().LayersCollide(a->layer, b->layer);
    }
};

// Bullet looks at the bounds of every active object each step, and an object without a body never
// sleeps: colliders that do not move (walls, ground, items) would be bounded again every step. Here a
// step bounds the bodies and the colliders synced since the last step.
struct DynamicsWorld final : btDiscreteDynamicsWorld {
    std::vector<ColliderBody*>* unbounded = nullptr;

    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (Bounded(*o)) updateSingleAabb(o);
        }
        for (ColliderBody* b : *unbounded) {
            b->unbounded = false;
            if (!Bounded(*b->object)) updateSingleAabb(b->object.get());
        }
        unbounded->clear();
    }
    static bool Bounded(const btCollisionObject& o) {
        return o.getInternalType() == btCollisionObject::CO_RIGID_BODY && o.isActive();
    }

    // Bullet works out every kinematic body's velocity each step from its last pose and this one. For a
    // body that stands where it stood, the answer is the one worked out last step for that same pose
    // (a tiny turn from rounding, not always zero): a body whose pose, velocities and step are still
    // those of its last standing answer keeps them.
    struct Rest {
        btTransform pose;
        btVector3 linear, angular;
        btScalar step;
    };
    std::unordered_map<const btRigidBody*, Rest> rests;

    void saveKinematicState(btScalar timeStep) override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i]);
            if (!body || body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject())
                continue;
            bool standing = !body->getMotionState() && timeStep != 0 &&
                            Same(body->getWorldTransform(), body->getInterpolationWorldTransform());
            auto rest = standing ? rests.find(body) : rests.end();
            if (rest != rests.end() && Keeps(*body, rest->second, timeStep)) continue;
            body->saveKinematicState(timeStep);
            if (standing)
                rests[body] = {body->getWorldTransform(), body->getLinearVelocity(),
                               body->getAngularVelocity(), timeStep};
            else
                rests.erase(body);
        }
    }
    void removeRigidBody(btRigidBody* body) override {
        rests.erase(body);
        btDiscreteDynamicsWorld::removeRigidBody(body);
    }
    template <class T>
    static bool Same(const T& a, const T& b) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
    static bool Keeps(const btRigidBody& body, const Rest& rest, btScalar timeStep) {
        return Same(rest.step, timeStep) && Same(rest.pose, body.getWorldTransform()) &&
               Same(rest.linear, body.getLinearVelocity()) && Same(rest.angular, body.getAngularVelocity()) &&
               Same(rest.linear, body.getInterpolationLinearVelocity()) &&
               Same(rest.angular, body.getInterpolationAngularVelocity());
    }
};

PhysicsWorld* g_current = nullptr;

// Whether a component on the objects that hear the side's contacts (see Deliver) has a contact hook,
// enabled or not, so that one enabled while its pair touches still hears of the pair from its start.
// Asked for every pair each step, so the answer is kept until a change to either object's components.
bool HearsContacts(ColliderBody& b) {
    const uint64_t now = GameObject::ComponentsVersion();
    if (b.hearsVersion == now) return b.hears;
    const Collider* c = b.collider;
    if (!c) return false;
    const GameObject& own = c->gameObject();
    const Rigidbody* rb = b.rigidbody.Get();
    const GameObject* also = rb && &rb->gameObject() != &own ? &rb->gameObject() : nullptr;
    // Components came or went somewhere: the answer stands unless it was on one of these objects.
    uint64_t stamp = std::max(own.ComponentsStamp(), also ? also->ComponentsStamp() : 0);
    bool holds = b.hearsVersion != ~0ull && stamp <= b.hearsVersion && also == b.hearsAlso;
    b.hearsVersion = now;
    if (holds) return b.hears;
    b.hearsAlso = also;
    auto hears = [](const GameObject& o) {
        for (auto& comp : o.Components())
            if (comp->Hooks() & kHookContacts) return true;
        return false;
    };
    b.hears = hears(own) || (also && hears(*also));
    return b.hears;
}

// The narrow phase of one pair, left out when nothing can come of it: neither side is simulated, so the
// contact pushes nothing, and no component on either side hears of it. A kept contact goes with it.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    ColliderBody* a = BodyOf(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject));
    ColliderBody* b = BodyOf(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject));
    if (a && b && !a->dynamic && !b->dynamic && !HearsContacts(*a) && !HearsContacts(*b)) {
        if (pair.m_algorithm) {
            pair.m_algorithm->~btCollisionAlgorithm();
            dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
            pair.m_algorithm = nullptr;
        }
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

PhysicsWorld::PhysicsWorld() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    dispatcher_->setNearCallback(&NearCallback);
    // Closed-form tests for the pairs the characters' detector spheres make, instead of the general convex
    // one: Bullet has one for spheres and boxes, but its default configuration leaves it out.
    sphereCapsule_ = SphereCapsuleContacts(false);
    capsuleSphere_ = SphereCapsuleContacts(true);
    sphereBox_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
    boxSphere_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
    boxSphere_->m_swapped = true;
    dispatcher_->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE,
                                             sphereCapsule_.get());
    dispatcher_->registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                             capsuleSphere_.get());
    dispatcher_->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, sphereBox_.get());
    dispatcher_->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, boxSphere_.get());
    pairCache_ = std::make_unique<PairCache>();
    broadphase_ = std::make_unique<btDbvtBroadphase>(pairCache_.get());
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    auto world =
        std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    world->unbounded = &unbounded_;
    world_ = std::move(world);
    filter_ = std::make_unique<PairFilter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    SetGravity(ProjectSettings::Current().gravity);
    g_current = this;
}

PhysicsWorld::~PhysicsWorld() {
    shuttingDown_ = true;
    for (auto& [serial, body] : bodies_) {
        Unbuild(*body);
        if (Collider* c = body->colliderRef.Get()) c->body = nullptr;
    }
    bodies_.clear();
    if (g_current == this) g_current = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() {
    return g_current;
}

void PhysicsWorld::SetGravity(Vector3 g) {
    gravity_ = g;
    world_->setGravity(Bt(g));
}

bool PhysicsWorld::HitsTriggers(QueryTriggerInteraction q) {
    if (q == QueryTriggerInteraction::UseGlobal) return ProjectSettings::Current().queriesHitTriggers;
    return q == QueryTriggerInteraction::Collide;
}

// ---- membership ------------------------------------------------------------------------------------

void PhysicsWorld::Add(Collider& c) {
    if (c.body) return;
    // A collider leaves and joins again as its object goes back to a pool and out: reuse the records.
    std::unique_ptr<ColliderBody> body;
    if (spareBodies_.empty()) {
        body = std::make_unique<ColliderBody>();
    } else {
        body = std::move(spareBodies_.back());
        spareBodies_.pop_back();
    }
    body->collider = &c;
    body->colliderRef = &c;
    body->serial = nextSerial_++;
    c.body = body.get();
    ColliderBody& b = *body;
    bodies_[b.serial] = std::move(body);
    Build(b);
}

void PhysicsWorld::Remove(Collider& c) {
    ColliderBody* body = c.body;
    if (!body) return;
    c.body = nullptr;
    bool selfStays = !IsGoingAway(c.gameObject());
    Unbuild(*body);
    auto owned = std::move(bodies_[body->serial]);
    bodies_.erase(body->serial);
    EndPairsOf(*owned, selfStays);
    *owned = ColliderBody{};
    spareBodies_.push_back(std::move(owned));
}

void PhysicsWorld::Rebuild(Collider& c) {
    if (!c.body) return;
    Unbuild(*c.body);
    Build(*c.body);
}

void PhysicsWorld::RebuildAttached(Rigidbody& rb) {
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>(true))
        if (c->body) Rebuild(*c);
}

void PhysicsWorld::AddRigidbody(Rigidbody& rb) {
    rigidbodies_.push_back(&rb);
    rb.currentPose = rb.previousPose = {rb.transform().Position(), rb.transform().Rotation()};
    RebuildAttached(rb);
}

void PhysicsWorld::RemoveRigidbody(Rigidbody& rb) {
    std::erase_if(rigidbodies_, [&](const Ref<Rigidbody>& r) { return r.Get() == &rb || !r; });
    RebuildAttached(rb);
}

void PhysicsWorld::Build(ColliderBody& b) {
    Collider& c = *b.collider;
    b.layer = c.gameObject().Layer();
    b.trigger = c.isTrigger();
    Rigidbody* rb = c.attachedRigidbody();
    if (rb && !rb->inWorld) rb = nullptr;
    b.rigidbody = rb;
    // A dynamic body simulates the first solid collider on its own object; the others follow it.
    b.dynamic = false;
    if (rb && !rb->isKinematic() && !b.trigger && &rb->gameObject() == &c.gameObject()) {
        b.dynamic = true;
        for (auto& [serial, other] : bodies_)
            if (other.get() != &b && other->dynamic && other->rigidbody.Get() == rb) b.dynamic = false;
    }

    Transform& t = c.transform();
    b.watch.world = this;
    b.watch.body = &b;
    b.hearsVersion = ~0ull;  // its body, and so who hears it, may have changed
    t.Watch(b.watch);
    b.position = t.Position();
    b.rotation = t.Rotation();
    b.scale = t.LossyScale();
    b.shape = c.ComputeWorldShape();
    b.bounds = b.shape.Bounds();

    const WorldShape& s = b.shape;
    switch (s.kind) {
        case ShapeKind::Box: {
            auto box = std::make_unique<btBoxShape>(Bt(s.halfExtents));
            box->setMargin(
                std::min(0.01f, std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z}) * 0.5f));
            b.btShape = std::move(box);
            break;
        }
        case ShapeKind::Sphere:
            b.btShape = std::make_unique<btSphereShape>(std::max(s.radius, 1e-4f));
            break;
        case ShapeKind::Capsule: {
            float r = std::max(s.radius, 1e-4f), h = 2 * s.halfSegment;
            if (s.axis == 0)
                b.btShape = std::make_unique<btCapsuleShapeX>(r, h);
            else if (s.axis == 2)
                b.btShape = std::make_unique<btCapsuleShapeZ>(r, h);
            else
                b.btShape = std::make_unique<btCapsuleShape>(r, h);
            break;
        }
        case ShapeKind::Mesh: {
            // Bullet gets the triangles relative to the collider's pose; the queries use the world copy.
            b.btMesh = std::make_unique<btTriangleMesh>();
            Quaternion inv = s.rotation.Inverse();
            for (size_t i = 0; i + 2 < s.triangles.size(); i += 3)
                b.btMesh->addTriangle(Bt(inv * (s.triangles[i] - s.center)),
                                      Bt(inv * (s.triangles[i + 1] - s.center)),
                                      Bt(inv * (s.triangles[i + 2] - s.center)));
            if (b.btMesh->getNumTriangles() == 0) {
                b.btShape = std::make_unique<btSphereShape>(1e-4f);
            } else if (b.dynamic) {
                auto hull = std::make_unique<btConvexHullShape>();
                for (size_t i = 0; i < s.triangles.size(); ++i)
                    hull->addPoint(Bt(inv * (s.triangles[i] - s.center)), i + 1 == s.triangles.size());
                b.btShape = std::move(hull);
            } else {
                b.btShape = std::make_unique<btBvhTriangleMeshShape>(b.btMesh.get(), true);
            }
            break;
        }
    }

    btTransform pose(Bt(s.rotation), Bt(s.center));
    if (rb) {
        float mass = b.dynamic ? std::max(rb->mass(), 1e-4f) : 0.0f;
        btVector3 inertia(0, 0, 0);
        if (b.dynamic) b.btShape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.btShape.get(), inertia);
        info.m_startWorldTransform = pose;
        info.m_linearDamping = std::clamp(rb->drag() * 0.1f, 0.0f, 1.0f);
        auto body = std::make_unique<btRigidBody>(info);
        b.rigid = body.get();
        if (b.dynamic) {
            int f = rb->constraints();
            body->setLinearFactor(btVector3(f & 2 ? 0 : 1, f & 4 ? 0 : 1, f & 8 ? 0 : 1));
            body->setAngularFactor(btVector3(f & 16 ? 0 : 1, f & 32 ? 0 : 1, f & 64 ? 0 : 1));
            body->setLinearVelocity(Bt(rb->storedVelocity));
            body->setAngularVelocity(Bt(rb->storedAngularVelocity * (3.14159265f / 180.0f)));
        } else {
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        }
        body->setActivationState(DISABLE_DEACTIVATION);
        b.object = std::move(body);
    } else {
        b.object = std::make_unique<btCollisionObject>();
        b.object->setCollisionShape(b.btShape.get());
        b.object->setWorldTransform(pose);
        b.rigid = nullptr;
    }
    if (b.trigger)
        b.object->setCollisionFlags(b.object->getCollisionFlags() |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
    b.object->setUserPointer(&b);
    if (b.layer >= 0 && b.layer < kLayers)
        byLayer_[b.layer].push_back(&b);
    else
        ++oddLayerBodies_;
    if (b.rigid) {
        world_->addRigidBody(b.rigid);
        if (b.dynamic) b.rigid->setGravity(rb->useGravity() ? Bt(gravity_) : btVector3(0, 0, 0));
    } else {
        world_->addCollisionObject(b.object.get());
    }
}

void PhysicsWorld::Unbuild(ColliderBody& b) {
    if (b.stale) {
        b.stale = false;
        std::erase(stale_, &b);
    }
    if (b.unbounded) {
        b.unbounded = false;
        std::erase(unbounded_, &b);
    }
    b.watch.StopWatching();
    if (!b.object) return;
    if (b.layer >= 0 && b.layer < kLayers)
        std::erase(byLayer_[b.layer], &b);
    else
        --oddLayerBodies_;
    if (b.dynamic)
        if (Rigidbody* rb = b.rigidbody.Get()) {
            rb->storedVelocity = FromBt(b.rigid->getLinearVelocity());
            rb->storedAngularVelocity = FromBt(b.rigid->getAngularVelocity()) * (180.0f / 3.14159265f);
        }
    if (b.rigid)
        world_->removeRigidBody(b.rigid);
    else
        world_->removeCollisionObject(b.object.get());
    b.object.reset();
    b.rigid = nullptr;
    b.btShape.reset();
    b.btMesh.reset();
}

std::vector<const ColliderBody*> PhysicsWorld::Bodies() const {
    std::vector<const ColliderBody*> out;
    out.reserve(bodies_.size());
    for (auto& [serial, b] : bodies_) out.push_back(b.get());
    return out;
}

// ---- transforms -------------------------------------------------------------------------------------

bool PhysicsWorld::UpdatePose(ColliderBody& b, bool force) {
    Collider& c = *b.collider;
    Transform& t = c.transform();
    Vector3 p = t.Position(), s = t.LossyScale();
    Quaternion q = t.Rotation();
    int layer = c.gameObject().Layer();
    if (layer != b.layer) {
        Rebuild(c);  // the broad phase filters pairs by layer only when they form
        return true;
    }
    if (!force && p == b.position && q == b.rotation && s == b.scale) return false;
    bool rescaled = !(s == b.scale);
    b.position = p, b.rotation = q, b.scale = s;
    b.shape = c.ComputeWorldShape();
    b.bounds = b.shape.Bounds();
    if (rescaled) {
        Rebuild(c);
        return true;
    }
    if (b.dynamic) return true;  // the simulation owns its pose
    btTransform pose(Bt(b.shape.rotation), Bt(b.shape.center));
    // A kinematic body keeps its previous pose as the interpolation pose: Bullet derives its velocity
    // from the two, so it pushes dynamic bodies as it moves.
    b.object->setWorldTransform(pose);
    if (!b.unbounded) {
        b.unbounded = true;
        unbounded_.push_back(&b);
    }
    return true;
}

void ColliderBody::Watch::PoseStale() {
    world->MarkStale(*body);
}

void PhysicsWorld::MarkStale(ColliderBody& b) {
    if (b.stale) return;
    b.stale = true;
    stale_.push_back(&b);
}

void PhysicsWorld::SyncTransforms() {
    if (stale_.empty()) return;
    auto list = bodyScratch_.Take();
    list->swap(stale_);
    // Join order: the broad phase sees the bodies move in the order it would if every body were looked at.
    std::sort(list->begin(), list->end(),
              [](const ColliderBody* a, const ColliderBody* b) { return a->serial < b->serial; });
    for (ColliderBody* b : *list) b->stale = false;
    for (size_t i = 0; i < list->size(); ++i) {
        ColliderBody* b = (*list)[i];
        // A body rebuilt or removed by an earlier one's sync is no longer on this list's terms.
        if (b->object && b->collider) UpdatePose(*b, false);
    }
}

// ---- stepping ---------------------------------------------------------------------------------------

void PhysicsWorld::ApplyRigidbodiesBeforeStep() {
    for (auto& [serial, b] : bodies_) {
        Rigidbody* rb = b->rigidbody.Get();
        if (!rb || !b->dynamic) continue;
        btRigidBody& body = *b->rigid;
        // A pose set on the transform since the last step (or a MovePosition) teleports the body.
        Transform& t = rb->transform();
        if (rb->hasPendingMove) {
            t.SetPosition(rb->pendingMove.position);
            t.SetRotation(rb->pendingMove.rotation);
        }
        Vector3 p = t.Position();
        Quaternion q = t.Rotation();
        if (!(p == rb->currentPose.position) || !(q == rb->currentPose.rotation)) {
            WorldShape s = b->collider->ComputeWorldShape();
            body.setWorldTransform(btTransform(Bt(s.rotation), Bt(s.center)));
            body.setInterpolationWorldTransform(body.getWorldTransform());
        }
        body.setGravity(rb->useGravity() ? Bt(gravity_) : btVector3(0, 0, 0));
        if (!(rb->pendingForce == Vector3::Zero())) body.applyCentralForce(Bt(rb->pendingForce));
        if (!(rb->pendingImpulse == Vector3::Zero())) body.applyCentralImpulse(Bt(rb->pendingImpulse));
        rb->pendingForce = rb->pendingImpulse = Vector3::Zero();
    }
    for (auto& r : rigidbodies_) {
        Rigidbody* rb = r.Get();
        if (!rb || !rb->hasPendingMove) continue;
        rb->hasPendingMove = false;
        rb->transform().SetPosition(rb->pendingMove.position);
        rb->transform().SetRotation(rb->pendingMove.rotation);
    }
}

void PhysicsWorld::WriteBackAfterStep() {
    for (auto& [serial, b] : bodies_) {
        if (!b->dynamic) continue;
        Rigidbody* rb = b->rigidbody.Get();
        if (!rb) continue;
        const btTransform& pose = b->rigid->getWorldTransform();
        Quaternion q = FromBt(pose.getRotation());
        // The body's origin is the collider's centre; the object sits back from it by the centre offset.
        Vector3 centerOffset = q * Vector3::Scale(b->collider->center(), rb->transform().LossyScale());
        rb->transform().SetRotation(q);
        rb->transform().SetPosition(FromBt(pose.getOrigin()) - centerOffset);
    }
    for (auto& r : rigidbodies_)
        if (Rigidbody* rb = r.Get()) {
            rb->previousPose = rb->currentPose;
            rb->currentPose = {rb->transform().Position(), rb->transform().Rotation()};
        }
}

void PhysicsWorld::Step(float dt) {
    ApplyRigidbodiesBeforeStep();
    SyncTransforms();
    world_->stepSimulation(dt, 0, dt);
    WriteBackAfterStep();
    SyncTransforms();
    UpdateContacts();
}

void PhysicsWorld::RestoreSimulatedPoses() {
    for (auto& r : rigidbodies_) {
        Rigidbody* rb = r.Get();
        if (!rb || !rb->interpolatedWritten) continue;
        rb->interpolatedWritten = false;
        Transform& t = rb->transform();
        // Someone placed the object meanwhile: that placement wins over the simulated pose.
        if (!(t.Position() == rb->writtenPose.position) || !(t.Rotation() == rb->writtenPose.rotation))
            continue;
        t.SetPosition(rb->currentPose.position);
        t.SetRotation(rb->currentPose.rotation);
    }
}

void PhysicsWorld::WriteInterpolatedPoses(float alpha) {
    for (auto& r : rigidbodies_) {
        Rigidbody* rb = r.Get();
        if (!rb || rb->interpolation() != RigidbodyInterpolation::Interpolate || !rb->IsActiveAndEnabled())
            continue;
        Transform& t = rb->transform();
        if (rb->interpolatedWritten) {
            if (!(t.Position() == rb->writtenPose.position) || !(t.Rotation() == rb->writtenPose.rotation)) {
                rb->interpolatedWritten = false;  // moved by hand: leave it there
                continue;
            }
        } else if (!(t.Position() == rb->currentPose.position) ||
                   !(t.Rotation() == rb->currentPose.rotation)) {
            continue;
        }
        Rigidbody::Pose pose{Vector3::Lerp(rb->previousPose.position, rb->currentPose.position, alpha),
                             Quaternion::Slerp(rb->previousPose.rotation, rb->currentPose.rotation, alpha)};
        t.SetPosition(pose.position);
        t.SetRotation(pose.rotation);
        rb->writtenPose = {t.Position(), t.Rotation()};
        rb->interpolatedWritten = true;
    }
}

}  // namespace engine
