#pragma once
// Everything a character can jump onto: the characters themselves and the squashable objects.
#include <functional>

namespace engine {
class Transform;
}

namespace Game::Scripts::Characters {

class IJumpTarget {
public:
    using Action = std::function<void()>;

    virtual ~IJumpTarget() = default;
    /// The target to chain on to after this one; none ends a chain.
    virtual IJumpTarget* ConnectedTarget() const = 0;
    virtual engine::Transform& transform() const = 0;
    /// Where a jumper's arc ends.
    virtual engine::Transform* JumpDestination() const = 0;
    virtual int Level() const = 0;
    virtual bool CanBeJumpedOn() const = 0;
    /// A jumper at least this target's level gains one.
    virtual bool IsBuffer() const = 0;
    /// The player's character: what she does is heard in front and felt.
    virtual bool IsPlayer() const { return false; }
    /// A jump towards the target has begun.
    virtual void OnJumpStart() = 0;
    /// The jumper has arrived: the target seats it, reacts and calls `onComplete` when it may go on.
    virtual void OnJumpComplete(IJumpTarget* jumpingTransform, Action onComplete) = 0;
};

}  // namespace Game::Scripts::Characters
