#pragma once
// Moves its object over the navigation mesh towards a destination, avoiding the other agents of the
// crowd. While the agent is enabled it owns the object's position (and, turning towards where it goes,
// its rotation); disable it to move the object by other means.
#include "engine/navigation/nav_mesh.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"

namespace engine {

class NavMeshAgent final : public Component {
public:
    BUMPA_COMPONENT(NavMeshAgent)

    /// Plans a path to the nearest reachable point of the mesh near `target`. False (and an invalid
    /// path) when the target is nowhere near the mesh or the agent is not on one.
    bool SetDestination(Vector3 target);
    Vector3 destination() const { return destination_; }
    void SetDestinationProperty(Vector3 target) { SetDestination(target); }
    bool isStopped() const { return isStopped_; }
    void SetIsStopped(bool stopped);
    bool pathPending() const;
    NavMeshPathStatus pathStatus() const { return pathStatus_; }
    bool hasPath() const;
    /// Along the path to the destination; 0 without a path.
    float remainingDistance() const;
    bool isOnNavMesh() const { return crowdIndex >= 0; }
    /// Places the agent on the mesh at once (drops its path). False when the point is off the mesh.
    bool Warp(Vector3 position);
    void ResetPath();
    Vector3 velocity() const;

    float speed() const { return speed_; }
    void SetSpeed(float s);
    float angularSpeed() const { return angularSpeed_; }
    void SetAngularSpeed(float s) { angularSpeed_ = s; }
    float acceleration() const { return acceleration_; }
    void SetAcceleration(float a);
    float stoppingDistance() const { return stoppingDistance_; }
    void SetStoppingDistance(float d) { stoppingDistance_ = d; }
    float radius() const { return radius_; }
    float height() const { return height_; }
    bool updateRotation = true;

    void Configure(Archive& a) override;
    void OnEnable() override;
    void OnDisable() override;

    // Used by the navigation world.
    int crowdIndex = -1;
    Vector3 writtenPosition;  // where the crowd last put the object
    void Attach(NavigationWorld& world);
    void Detach(NavigationWorld& world);
    void AfterCrowdUpdate(NavigationWorld& world, float dt);
    void BeforeCrowdUpdate(NavigationWorld& world);
    /// The corners of the path still ahead (debug drawing).
    std::vector<Vector3> PathCorners() const;

private:
    void PushParams();
    bool RequestTarget();

    Vector3 destination_;
    bool hasDestination_ = false;
    bool isStopped_ = false;
    NavMeshPathStatus pathStatus_ = NavMeshPathStatus::PathInvalid;
    float speed_ = 3.5f;
    float angularSpeed_ = 120;
    float acceleration_ = 8;
    float stoppingDistance_ = 0;
    float radius_ = -1;  // from the project settings unless set
    float height_ = -1;
};

/// Put on a level's root: the level's navigation mesh is built from its colliders when it wakes.
class NavMeshSurface final : public Component {
public:
    BUMPA_COMPONENT(NavMeshSurface)
    void OnEnable() override;
    void OnDisable() override;
    bool built = false;
};

}  // namespace engine
