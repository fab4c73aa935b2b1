/*
 * Turns a push into a list of points along a fall and the surface that ends it; no body in the
 * scene is moved. CreateTrajectory computes one flight. The two chaining methods share one loop,
 * which starts each further flight at the last point of the one before, in the mirrored direction,
 * and they differ only in how the next force is chosen.
 */
#include "game/characters/trajectory_builder.h"

#include <algorithm>

#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"

namespace Game::Scripts::Characters {

using engine::Vector3;

namespace {
constexpr int kMaxChain = 10;
}

TrajectoryHit::TrajectoryHit(const engine::RaycastHit& hit, Vector3 direction)
    : rayHit(hit),
      collider(hit.collider()),
      transform(hit.transform()),
      point(hit.point),
      hitDirection(direction),
      isValid(true) {
    // A direction of (0.6, -0.8, 0) on a floor with normal (0, 1, 0) has a dot product of -0.8 and
    // leaves as (0.6, 0.8, 0).
    Vector3 n = hit.normal;
    reflectionDirection = direction - n * (2 * Vector3::Dot(n, direction));
    if (engine::Transform* t = hit.transform()) layer = t->gameObject().Layer();
}

float Trajectory::GetPathLenght() const {
    float total = 0;
    for (size_t i = 1; i < Path.size(); ++i) total += Vector3::Distance(Path[i - 1], Path[i]);
    return total;
}

Vector3 Trajectory::GetLastPathPoint() const {
    return Path.empty() ? Vector3::Zero() : Path.back();
}

TrajectoryBuilder::TrajectoryBuilder(float mass, float radiusOffset, int hitLayerMask)
    : _hitLayerMask(hitLayerMask),
      _gravity(engine::Physics::gravity()),
      _mass(mass),
      _maxIterations(MAXDuration / IterationInterval),
      _offsetRadius(std::max(radiusOffset, DefaultOffset)) {}

std::vector<Vector3> TrajectoryBuilder::CalculateTrajectoryPoints(Vector3 p0, Vector3 direction, float force,
                                                                  TrajectoryHit& hit) const {
    // Cleared first, so a flight that meets nothing returns with isValid false whatever the caller
    // passed in.
    hit = TrajectoryHit();
    std::vector<Vector3> points;
    points.reserve(size_t(_maxIterations) + 2);
    points.push_back(p0);
    float fixedDt = engine::Runtime::Exists() ? engine::Runtime::Current().clock().FixedDeltaTime() : 0.02f;
    // The force acts for one physics step: 500 on a mass of 1 for 0.02 s gives a speed of 10. The
    // mass must not be zero.
    Vector3 v = direction * force / _mass * fixedDt;
    Vector3 previous = p0;
    for (int i = 1; _maxIterations + 1 > float(i); ++i) {
        float t = float(i) * IterationInterval;
        Vector3 p(p0.x + v.x * t, p0.y + v.y * t + 0.5f * _gravity.y * t * t, p0.z + v.z * t);
        points.push_back(p);
        Vector3 step = p - previous;
        Vector3 d = step.Normalized();
        float len = step.Magnitude();
        float maxDistance = 2 * len;
        // A short step gets extra reach: with a radius of 0.5 and a step of 0.2, the distance 0.4
        // becomes 1.4.
        if (maxDistance < 2 * _offsetRadius) maxDistance += 2 * _offsetRadius;
        engine::RaycastHit probe;
        if (engine::Physics::SphereCast(p, _offsetRadius, d, probe, maxDistance, _hitLayerMask)) {
            points.push_back(p + d * probe.distance);
            hit = TrajectoryHit(probe, d);
            return points;
        }
        if (engine::Physics::Raycast(p, d, probe, maxDistance, _hitLayerMask)) {
            // A ray has no thickness, so the end point is moved off the surface by the radius; the
            // sphere's end point above needs no such shift.
            points.push_back(p + probe.normal * _offsetRadius + d * probe.distance);
            hit = TrajectoryHit(probe, d);
            return points;
        }
        previous = p;
    }
    return points;
}

Trajectory TrajectoryBuilder::CreateTrajectory(Vector3 initialPosition, Vector3 direction,
                                               float force) const {
    TrajectoryHit hit;
    auto points = CalculateTrajectoryPoints(initialPosition, direction, force, hit);
    return Trajectory(std::move(points), std::move(hit));
}

std::vector<Trajectory> TrajectoryBuilder::CreateContinuousTrajectory(
    Vector3 position, Vector3 dir, float force, const std::function<float(const TrajectoryHit&)>& nextForce,
    const std::function<bool(const Trajectory&)>& predicate) const {
    std::vector<Trajectory> result;
    for (;;) {
        Trajectory tr = CreateTrajectory(position, dir, force);
        dir = tr.Hit.reflectionDirection;
        // Called after a miss too, with a default hit, so nextForce must cope with one that is not
        // valid.
        force = nextForce ? nextForce(tr.Hit) : force;
        position = tr.GetLastPathPoint();
        result.push_back(tr);
        if (!result.back().Hit.isValid) break;
        // The flight is already stored here, so the one that makes the predicate true is part of
        // the result.
        if (predicate && predicate(result.back())) break;
        // Bounces at a constant force might never end, so a chain stops at ten flights.
        if (int(result.size()) >= kMaxChain) break;
    }
    return result;
}

std::vector<Trajectory> TrajectoryBuilder::CreateContinuousStaticTrajectory(
    Vector3 initialPosition, Vector3 direction, float force,
    std::function<bool(const Trajectory&)> predicate) const {
    return CreateContinuousTrajectory(
        initialPosition, direction, force, [force](const TrajectoryHit&) { return force; }, predicate);
}

std::vector<Trajectory> TrajectoryBuilder::CreateContinuousDynamicTrajectory(
    Vector3 initialPosition, Vector3 direction, float initialForce,
    std::function<float(const TrajectoryHit&)> nextTrajectoryForce,
    std::function<bool(const Trajectory&)> predicate) const {
    // An empty nextTrajectoryForce is allowed: the shared loop then keeps the initial force.
    return CreateContinuousTrajectory(initialPosition, direction, initialForce, nextTrajectoryForce,
                                      predicate);
}

}  // namespace Game::Scripts::Characters
