/*
 * Holds the settings of a prediction and offers single flights or chains of them. The shorter
 * constructors all pass through to the one taking mass, radius and mask, filling in defaults. No
 * method changes the settings, so one builder can serve many calls, and the results belong to the
 * caller.
 */
#pragma once
// Predicts the flight of a body pushed once and then falling: samples the ballistic curve every 0.05 s,
// probes each step against the physics scene, and stops at the first surface reached. Can chain flights
// that bounce off one surface after another.
#include <functional>
#include <vector>

#include "game/characters/trajectory.h"

namespace Game::Scripts::Characters {

class TrajectoryBuilder {
public:
    static constexpr float DefaultOffset = 0.01f;
    static constexpr int DefaultHitLayerMask = 1;
    static constexpr float DefaultMass = 1.0f;
    static constexpr float MAXDuration = 5.0f;
    // With MAXDuration this allows 5 / 0.05 = 100 samples after the starting point.
    static constexpr float IterationInterval = 0.05f;

    TrajectoryBuilder() : TrajectoryBuilder(DefaultMass, DefaultOffset, DefaultHitLayerMask) {}
    // The argument's type picks its meaning: TrajectoryBuilder(8) sets the mask,
    // TrajectoryBuilder(8.0f) the mass.
    explicit TrajectoryBuilder(int hitLayerMask)
        : TrajectoryBuilder(DefaultMass, DefaultOffset, hitLayerMask) {}
    explicit TrajectoryBuilder(float mass) : TrajectoryBuilder(mass, DefaultOffset, DefaultHitLayerMask) {}
    TrajectoryBuilder(float mass, float radiusOffset)
        : TrajectoryBuilder(mass, radiusOffset, DefaultHitLayerMask) {}
    // Here too the type decides: (2.0f, 8) gives a mask, (2.0f, 0.5f) a radius.
    TrajectoryBuilder(float mass, int hitLayerMask) : TrajectoryBuilder(mass, DefaultOffset, hitLayerMask) {}
    TrajectoryBuilder(float mass, float radiusOffset, int hitLayerMask);

    Trajectory CreateTrajectory(engine::Vector3 initialPosition, engine::Vector3 direction,
                                float force) const;
    // A predicate returning true ends the chain; otherwise it ends with a flight that hits nothing
    // or at the length limit.
    std::vector<Trajectory> CreateContinuousStaticTrajectory(
        engine::Vector3 initialPosition, engine::Vector3 direction, float force,
        std::function<bool(const Trajectory&)> predicate = {}) const;
    std::vector<Trajectory> CreateContinuousDynamicTrajectory(
        engine::Vector3 initialPosition, engine::Vector3 direction, float initialForce,
        std::function<float(const TrajectoryHit&)> nextTrajectoryForce,
        std::function<bool(const Trajectory&)> predicate = {}) const;

    float OffsetRadius() const { return _offsetRadius; }
    float Mass() const { return _mass; }
    int HitLayerMask() const { return _hitLayerMask; }

private:
    std::vector<engine::Vector3> CalculateTrajectoryPoints(engine::Vector3 initialPosition,
                                                           engine::Vector3 direction, float force,
                                                           TrajectoryHit& hit) const;
    std::vector<Trajectory> CreateContinuousTrajectory(
        engine::Vector3 initialPosition, engine::Vector3 direction, float initialForce,
        const std::function<float(const TrajectoryHit&)>& nextForce,
        const std::function<bool(const Trajectory&)>& predicate) const;

    int _hitLayerMask;
    // Read once when the builder is made; a later change of the physics gravity needs a new
    // builder.
    engine::Vector3 _gravity;
    float _mass;
    float _maxIterations;
    // At least DefaultOffset, so the sphere cast keeps a size even when 0 was asked for.
    float _offsetRadius;
};

}  // namespace Game::Scripts::Characters
