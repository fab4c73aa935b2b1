/*
 * Drives one object with a Detour crowd slot: Attach snaps it to the mesh and takes the slot,
 * RequestTarget gives the crowd somewhere to go, and BeforeCrowdUpdate and AfterCrowdUpdate carry
 * positions between the transform and the crowd around each crowd step. crowdIndex ties these
 * together: at -1 the agent is off the mesh, and the methods keep settings and the destination
 * without touching the crowd. A surface at the end of the chain builds the mesh and clears it only
 * while it is still the owner.
 */
#include "engine/navigation/nav_mesh_agent.h"

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/project_settings.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {
Vector3 V(const float* f) {
    return {f[0], f[1], f[2]};
}
}  // namespace

void NavMeshAgent::Configure(Archive& a) {
    a.Field("speed", speed_)
        .Field("angularSpeed", angularSpeed_)
        .Field("acceleration", acceleration_)
        .Field("stoppingDistance", stoppingDistance_)
        .Field("radius", radius_)
        .Field("height", height_)
        .Field("updateRotation", updateRotation);
}

void NavMeshAgent::OnEnable() {
    if (auto* w = NavigationWorld::Current()) w->AddAgent(*this);
}

// The destination is forgotten, so an agent enabled again stands still until it gets a new one;
// isStopped_ is kept.
void NavMeshAgent::OnDisable() {
    if (auto* w = NavigationWorld::Current()) w->RemoveAgent(*this);
    hasDestination_ = false;
    pathStatus_ = NavMeshPathStatus::PathInvalid;
}

// Sends the whole parameter block, since the crowd replaces all of it at once. Without a slot it
// does nothing, so values set early wait in the fields until Attach calls this.
void NavMeshAgent::PushParams() {
    auto* w = NavigationWorld::Current();
    if (!w || !w->crowd() || crowdIndex < 0) return;
    const auto& n = ProjectSettings::Current().navigation;
    dtCrowdAgentParams p{};
    p.radius = radius_ > 0 ? radius_ : n.agentRadius;
    p.height = height_ > 0 ? height_ : n.agentHeight;
    p.maxAcceleration = std::max(acceleration_, 0.01f);
    p.maxSpeed = std::max(speed_, 0.0f);
    // Both ranges grow with the agent: a radius of 0.5 looks 6 units around for neighbours and 15
    // ahead for path shortcuts.
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.separationWeight = 2;
    w->crowd()->updateAgentParameters(crowdIndex, &p);
}

// Needs a polygon within the world's search box around the object. On failure crowdIndex stays -1
// and the transform is not moved.
void NavMeshAgent::Attach(NavigationWorld& w) {
    if (!w.crowd() || crowdIndex >= 0) return;
    Vector3 p = transform().Position();
    Vector3 e = w.Extents();
    float pos[3] = {p.x, p.y, p.z}, ext[3] = {e.x, e.y, e.z}, nearest[3];
    dtPolyRef ref = 0;
    w.query()->findNearestPoly(pos, ext, &w.filter(), &ref, nearest);
    if (!ref) return;  // not on the mesh: isOnNavMesh stays false
    dtCrowdAgentParams params{};
    params.radius = 0.3f;
    params.height = 1;
    params.maxAcceleration = 1;
    params.maxSpeed = 1;
    crowdIndex = w.AddToCrowd(nearest, params);
    if (crowdIndex < 0) {
        Log::Error("Too many navigation agents: '" + Name() + "' stays off the mesh");
        return;
    }
    PushParams();
    // Recorded as well as written, so that BeforeCrowdUpdate can tell a later move by other code
    // from this one.
    writtenPosition = V(nearest);
    transform().SetPosition(writtenPosition);
    // A destination given while the agent was off the mesh is taken up now.
    if (hasDestination_) RequestTarget();
}

// The index is reset even when the crowd is already gone; otherwise Attach would take the agent
// for attached and return.
void NavMeshAgent::Detach(NavigationWorld& w) {
    if (crowdIndex >= 0 && w.crowd()) w.crowd()->removeAgent(crowdIndex);
    crowdIndex = -1;
}

// The target is stored even if the request fails, so a later Attach can try it again.
bool NavMeshAgent::SetDestination(Vector3 target) {
    destination_ = target;
    hasDestination_ = true;
    return RequestTarget();
}

// Plans a full path at once to learn its status and where it really ends, then sends the crowd to
// that end rather than to the raw destination. A partial path therefore leads to its last
// reachable corner. The crowd works out its own route to that point over later updates.
bool NavMeshAgent::RequestTarget() {
    auto* w = NavigationWorld::Current();
    if (!w || !w->crowd() || crowdIndex < 0) {
        pathStatus_ = NavMeshPathStatus::PathInvalid;
        return false;
    }
    NavMeshPath path;
    const dtCrowdAgent* ag = w->crowd()->getAgent(crowdIndex);
    if (!NavMesh::CalculatePath(V(ag->npos), destination_, NavMesh::AllAreas, path) || path.corners.empty()) {
        pathStatus_ = NavMeshPathStatus::PathInvalid;
        w->crowd()->resetMoveTarget(crowdIndex);
        return false;
    }
    pathStatus_ = path.status;
    Vector3 end = path.corners.back();
    // The corner comes from a path on the mesh, so a small box is enough to recover the polygon
    // the crowd needs.
    float pos[3] = {end.x, end.y, end.z}, ext[3] = {0.1f, 0.5f, 0.1f}, nearest[3];
    dtPolyRef ref = 0;
    w->query()->findNearestPoly(pos, ext, &w->filter(), &ref, nearest);
    if (!ref) {
        pathStatus_ = NavMeshPathStatus::PathInvalid;
        return false;
    }
    // A stopped agent gets a fresh path status but no move target; SetIsStopped(false) calls this
    // again to send it.
    if (isStopped_) return true;
    return w->crowd()->requestMoveTarget(crowdIndex, ref, nearest);
}

// A zero velocity request replaces the crowd's move target, so resuming has to request the
// destination anew.
void NavMeshAgent::SetIsStopped(bool stopped) {
    if (stopped == isStopped_) return;
    isStopped_ = stopped;
    auto* w = NavigationWorld::Current();
    if (!w || !w->crowd() || crowdIndex < 0) return;
    if (stopped) {
        float zero[3] = {0, 0, 0};
        w->crowd()->requestMoveVelocity(crowdIndex, zero);
    } else if (hasDestination_) {
        RequestTarget();
    }
}

bool NavMeshAgent::pathPending() const {
    auto* w = NavigationWorld::Current();
    if (!w || !w->crowd() || crowdIndex < 0) return false;
    unsigned char s = w->crowd()->getAgent(crowdIndex)->targetState;
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavMeshAgent::hasPath() const {
    auto* w = NavigationWorld::Current();
    if (!w || !w->crowd() || crowdIndex < 0 || !hasDestination_) return false;
    if (pathStatus_ == NavMeshPathStatus::PathInvalid) return false;
    // Stopping takes the crowd out of its target states, so a stopped agent is counted here by its
    // flag.
    return isStopped_ || w->crowd()->getAgent(crowdIndex)->targetState == DT_CROWDAGENT_TARGET_VALID ||
           pathPending();
}

std::vector<Vector3> NavMeshAgent::PathCorners() const {
    std::vector<Vector3> out;
    auto* w = NavigationWorld::Current();
    if (!w || !w->crowd() || crowdIndex < 0) return out;
    const dtCrowdAgent* ag = w->crowd()->getAgent(crowdIndex);
    out.push_back(V(ag->npos));
    for (int i = 0; i < ag->ncorners; ++i) out.push_back(V(&ag->cornerVerts[3 * i]));
    return out;
}

// Adds up the legs from the agent through the visible corners. From (0,0,0) past (3,0,0) and
// (3,0,4) to a target at (3,0,10), the legs give 3 + 4, and the straight rest adds 6, making 13.
float NavMeshAgent::remainingDistance() const {
    if (!hasPath()) return 0;
    auto* w = NavigationWorld::Current();
    const dtCrowdAgent* ag = w->crowd()->getAgent(crowdIndex);
    // No corners are known yet, for instance while the route is pending, so the straight distance
    // stands in.
    if (ag->ncorners == 0) return Vector3::Distance(V(ag->npos), V(ag->targetPos));
    float d = 0;
    Vector3 at = V(ag->npos);
    for (int i = 0; i < ag->ncorners; ++i) {
        Vector3 c = V(&ag->cornerVerts[3 * i]);
        d += Vector3::Distance(at, c);
        at = c;
    }
    // The corridor shows a few corners ahead; past the last one, count the straight way to the target.
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        d += Vector3::Distance(at, V(ag->targetPos));
    return d;
}

// Gives up the slot and attaches afresh, which also works for an agent that had none. If the point
// is off the mesh, the object still moves there and the agent stays detached.
bool NavMeshAgent::Warp(Vector3 position) {
    auto* w = NavigationWorld::Current();
    if (!w || !w->crowd()) return false;
    if (crowdIndex >= 0) Detach(*w);
    transform().SetPosition(position);
    // Must come before Attach, which would otherwise request the old destination.
    hasDestination_ = false;
    pathStatus_ = NavMeshPathStatus::PathInvalid;
    Attach(*w);
    return crowdIndex >= 0;
}

void NavMeshAgent::ResetPath() {
    hasDestination_ = false;
    pathStatus_ = NavMeshPathStatus::PathInvalid;
    auto* w = NavigationWorld::Current();
    if (w && w->crowd() && crowdIndex >= 0) w->crowd()->resetMoveTarget(crowdIndex);
}

Vector3 NavMeshAgent::velocity() const {
    auto* w = NavigationWorld::Current();
    if (!w || !w->crowd() || crowdIndex < 0) return {};
    return V(w->crowd()->getAgent(crowdIndex)->vel);
}

void NavMeshAgent::SetSpeed(float s) {
    speed_ = s;
    PushParams();
}

void NavMeshAgent::SetAcceleration(float a) {
    acceleration_ = a;
    PushParams();
}

void NavMeshAgent::BeforeCrowdUpdate(NavigationWorld& w) {
    if (crowdIndex < 0) return;
    // Moved by other code since the crowd last placed it: start from there.
    if (!(transform().Position() == writtenPosition)) {
        // Warp clears the destination, so it is saved first and requested again from the new
        // place.
        bool had = hasDestination_;
        Vector3 target = destination_;
        Warp(transform().Position());
        if (had) SetDestination(target);
        // The new place may be off the mesh, leaving no slot to steer.
        if (crowdIndex < 0) return;
    }
    // Braking replaces the crowd's target, after which hasPath is false and remainingDistance
    // gives 0, so the test keeps holding and the agent stays halted until a new request.
    if (hasDestination_ && !isStopped_ && stoppingDistance_ > 0 && remainingDistance() <= stoppingDistance_) {
        float zero[3] = {0, 0, 0};
        w.crowd()->requestMoveVelocity(crowdIndex, zero);
    }
}

void NavMeshAgent::AfterCrowdUpdate(NavigationWorld& w, float dt) {
    if (crowdIndex < 0) return;
    const dtCrowdAgent* ag = w.crowd()->getAgent(crowdIndex);
    writtenPosition = V(ag->npos);
    transform().SetPosition(writtenPosition);
    Vector3 v = V(ag->vel);
    // Only the heading counts, so the object does not tilt on slopes.
    v.y = 0;
    // The squared limit means a speed of 0.01; slower drift gives no dependable direction to face.
    if (updateRotation && v.SqrMagnitude() > 1e-4f && dt > 0) {
        Quaternion goal = Quaternion::LookRotation(v.Normalized());
        // The turn per update is capped: an angularSpeed_ of 120 with a dt of 0.02 allows 2.4.
        transform().SetRotation(Quaternion::RotateTowards(transform().Rotation(), goal, angularSpeed_ * dt));
    }
}

void NavMeshSurface::OnEnable() {
    auto* w = NavigationWorld::Current();
    if (!w) return;
    built = w->Build(&gameObject());
    if (built) w->SetOwner(this);
}

void NavMeshSurface::OnDisable() {
    auto* w = NavigationWorld::Current();
    // Another surface may have built its mesh since; clearing then would take away the mesh in
    // use.
    if (w && built && w->Owner() == this) w->Clear();
    built = false;
}

}  // namespace engine
