#pragma once
// A rigid body: makes the colliders of its object (and of its children) move as one body. A kinematic
// body follows its transform and pushes dynamic bodies aside; a dynamic one is moved by gravity, forces
// and contacts and writes its pose back to the transform after each fixed step.
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"

namespace engine {

/// Which axes a body may not move along or turn about (bit sets, as in data).
enum class RigidbodyConstraints {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezePosition = 14,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezeRotation = 112,
    FreezeAll = 126,
};

enum class ForceMode { Force = 0, Acceleration = 5, Impulse = 1, VelocityChange = 2 };

/// Interpolate: the transform shows the pose between the last two fixed steps, so motion looks smooth
/// when frames and fixed steps do not line up.
enum class RigidbodyInterpolation { None = 0, Interpolate = 1 };

class Rigidbody final : public Component {
public:
    BUMPA_COMPONENT(Rigidbody)

    float mass() const { return mass_; }
    void SetMass(float m);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool on);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);
    float drag() const { return drag_; }
    void SetDrag(float d);
    int constraints() const { return constraints_; }
    void SetConstraints(int flags);
    RigidbodyInterpolation interpolation() const { return interpolation_; }
    void SetInterpolation(RigidbodyInterpolation i) { interpolation_ = i; }

    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;
    void SetAngularVelocity(Vector3 v);
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);

    /// The simulated pose (the transform may show an interpolated one between steps).
    Vector3 position() const;
    Quaternion rotation() const;
    /// Places the body there at the next fixed step (with interpolation, the move shows smoothly).
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);

    void Configure(Archive& a) override;
    void OnEnable() override;
    void OnDisable() override;

    // Used by the physics world.
    struct Pose {
        Vector3 position;
        Quaternion rotation;
    };
    Pose previousPose, currentPose;  // the last two simulated poses
    bool interpolatedWritten = false;
    Pose writtenPose;  // what interpolation put into the transform
    Vector3 pendingForce, pendingImpulse;
    bool hasPendingMove = false;
    Pose pendingMove;
    Vector3 storedVelocity, storedAngularVelocity;  // while no physics body exists
    bool inWorld = false;

private:
    void Changed();

    float mass_ = 1;
    float drag_ = 0;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    int constraints_ = 0;
    RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
};

}  // namespace engine
