#pragma once
// A predicted flight: its points (a path a movement tween can follow) and what stopped it.
#include <vector>

#include "engine/math/vector.h"
#include "engine/physics/physics.h"

namespace Game::Scripts::Characters {

struct TrajectoryHit {
    engine::RaycastHit rayHit;
    engine::Ref<engine::Collider> collider;
    int layer = 0;
    engine::Ref<engine::Transform> transform;
    engine::Vector3 point;
    /// The direction of the last step of the flight (unit length).
    engine::Vector3 hitDirection;
    /// hitDirection mirrored at the surface normal.
    engine::Vector3 reflectionDirection;
    bool isValid = false;

    TrajectoryHit() = default;
    TrajectoryHit(const engine::RaycastHit& hit, engine::Vector3 direction);
};

struct Trajectory {
    std::vector<engine::Vector3> Path;
    TrajectoryHit Hit;
    /// Made by a builder (whether or not anything was hit).
    bool IsValid = false;

    Trajectory() = default;
    Trajectory(std::vector<engine::Vector3> path, TrajectoryHit hit)
        : Path(std::move(path)), Hit(std::move(hit)), IsValid(true) {}

    float GetPathLenght() const;
    engine::Vector3 GetLastPathPoint() const;
    float Lenght() const { return GetPathLenght(); }
    engine::Vector3 LastPoint() const { return GetLastPathPoint(); }
};

}  // namespace Game::Scripts::Characters
