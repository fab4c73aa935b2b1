#pragma once
// Contacts between a sphere and a capsule in closed form: the distance from the sphere's centre to the
// capsule's segment, less both radii. Bullet's default configuration has no such test and runs its
// general convex one (GJK) for the pair, the commonest among the characters' detectors.
#include <memory>

struct btCollisionAlgorithmCreateFunc;

namespace engine::physics_detail {

/// What the dispatcher registers for the (sphere, capsule) pair, or for (capsule, sphere) when
/// `capsuleFirst`.
std::unique_ptr<btCollisionAlgorithmCreateFunc> SphereCapsuleContacts(bool capsuleFirst);

}  // namespace engine::physics_detail
