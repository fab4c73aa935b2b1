#pragma once
// The physics world of the running scene, on Bullet. Colliders join it while they are enabled on an
// active object. Each fixed step: moved transforms are synced in, the world steps, dynamic bodies write
// their poses back, and contacts that began or ended are delivered to the components of both sides,
// ordered by when the colliders joined. An overlap also ends when either side's collider is disabled,
// its object deactivated or destroyed: the side that stays gets the exit at once, the side that goes
// gets nothing (a collider merely disabled on an active object gets its exit too).
#include <array>
#include <memory>
#include <vector>

#include "engine/core/flat_map.h"
#include "engine/core/scratch_list.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/world_shape.h"
#include "engine/scene/transform.h"

class btBroadphaseInterface;
struct btCollisionAlgorithmCreateFunc;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btConstraintSolver;
class btDiscreteDynamicsWorld;
class btOverlapFilterCallback;
class btRigidBody;
class btTriangleMesh;

namespace engine {

class Collider;
class PairCache;
class PhysicsWorld;
class Rigidbody;

struct ColliderBody {
    // Puts the body on its world's list to sync when its transform moves.
    struct Watch final : Transform::PoseWatch {
        PhysicsWorld* world = nullptr;
        ColliderBody* body = nullptr;
        void PoseStale() override;
    };

    Collider* collider = nullptr;
    Ref<Collider> colliderRef;
    Ref<Rigidbody> rigidbody;  // attached body, if any
    uint64_t serial = 0;       // join order; contacts and overlaps are reported in it
    int layer = 0;
    bool trigger = false;
    bool dynamic = false;  // the simulated collider of a dynamic body
    WorldShape shape;
    Bounds3 bounds;
    Vector3 position, scale;
    Quaternion rotation;
    std::unique_ptr<btCollisionShape> btShape;
    std::unique_ptr<btTriangleMesh> btMesh;
    std::unique_ptr<btCollisionObject> object;
    btRigidBody* rigid = nullptr;  // object, when it is a rigid body
    Watch watch;                   // on the collider's transform while the body is built
    bool stale = false;            // on the world's list of bodies to sync
    bool unbounded = false;        // synced, but the broad phase still holds its bounds from before
    // Whether a component on the objects that hear this body's contacts has a contact hook, as of
    // GameObject::ComponentsVersion() `hearsVersion`, with `hearsAlso` the body's object when it is not
    // the collider's.
    bool hears = false;
    uint64_t hearsVersion = ~0ull;
    const GameObject* hearsAlso = nullptr;
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The running scene's world, or null when no runtime exists.
    static PhysicsWorld* Current();

    void Add(Collider& c);
    void Remove(Collider& c);
    /// Builds the collider's physics body again (shape, trigger or rigid body changed).
    void Rebuild(Collider& c);
    /// Rebuilds every collider that moves with the body.
    void RebuildAttached(Rigidbody& rb);
    void AddRigidbody(Rigidbody& rb);
    void RemoveRigidbody(Rigidbody& rb);

    /// One simulation step of `dt` seconds, with contact delivery.
    void Step(float dt);
    /// Syncs the bodies whose transforms moved since their last sync into the world (in join order);
    /// nothing to do when none did.
    void SyncTransforms();

    struct QueryFilter {
        int layerMask = ~0;
        bool triggers = true;
    };
    bool Cast(Vector3 origin, Vector3 direction, float radius, float maxDistance, QueryFilter filter,
              RaycastHit& hit);
    std::vector<Collider*> Overlap(Vector3 center, float radius, QueryFilter filter);
    static bool HitsTriggers(QueryTriggerInteraction q);

    Vector3 gravity() const { return gravity_; }
    void SetGravity(Vector3 g);

    /// Interpolated rigid bodies: restore the simulated pose before a step, show the blended one after.
    void RestoreSimulatedPoses();
    void WriteInterpolatedPoses(float alpha);

    int BodyCount() const { return int(bodies_.size()); }
    /// Every body (debug drawing); the order is the join order.
    std::vector<const ColliderBody*> Bodies() const;
    /// Stops contact delivery (the scene is being torn down).
    void SetShuttingDown() { shuttingDown_ = true; }

private:
    friend struct ColliderBody::Watch;
    struct PairState {
        ColliderBody* a;
        ColliderBody* b;
        bool trigger;
        bool notified;
    };
    using PairKey = std::pair<uint64_t, uint64_t>;

    void Build(ColliderBody& body);
    void MarkStale(ColliderBody& body);
    void Unbuild(ColliderBody& body);
    bool UpdatePose(ColliderBody& body, bool force);
    void ApplyRigidbodiesBeforeStep();
    void WriteBackAfterStep();
    void UpdateContacts();
    void Deliver(const PairState& pair, bool enter, bool toA, bool toB);
    /// Whether the layers of the mask hold so few bodies that a cast tests their bounds one by one.
    bool FewBodiesOn(int layerMask) const;
    void EndPairsOf(ColliderBody& body, bool selfStays);

    std::unique_ptr<btCollisionConfiguration> config_;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> sphereCapsule_, capsuleSphere_, sphereBox_, boxSphere_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<PairCache> pairCache_;  // the broad phase's, outliving it
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    FlatMap<uint64_t, std::unique_ptr<ColliderBody>> bodies_;  // by serial
    std::vector<std::unique_ptr<ColliderBody>> spareBodies_;
    std::vector<Ref<Rigidbody>> rigidbodies_;
    FlatMap<PairKey, PairState> pairs_;
    static constexpr int kLayers = 32;
    std::array<std::vector<ColliderBody*>, kLayers> byLayer_;  // built bodies by layer
    int oddLayerBodies_ = 0;                                   // built bodies on a layer outside those
    // Working lists of the step and the queries, kept so that play allocates nothing for them.
    std::vector<ColliderBody*> stale_;  // bodies whose transforms moved since they were synced
    // Synced bodies whose broad-phase bounds wait for the next step: a body moved several times between
    // steps is bounded once, and the queries test these bodies themselves.
    std::vector<ColliderBody*> unbounded_;
    ScratchList<ColliderBody*> bodyScratch_;
    ScratchList<PairKey> touchingScratch_, endedScratch_, beganScratch_;
    ScratchList<Ref<Component>> receiverScratch_;
    ScratchList<PairState> endedPairScratch_;
    uint64_t nextSerial_ = 1;
    Vector3 gravity_;
    bool shuttingDown_ = false;
};

}  // namespace engine
