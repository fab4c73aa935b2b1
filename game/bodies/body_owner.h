#pragma once
// What a body reads of the character that wears it. The body sits below the characters, so it knows
// them only through this.
namespace engine {
class Transform;
}

namespace Game::Scripts::Bodies {

class BodyOwner {
public:
    virtual bool IsPlayer() const = 0;
    /// Where a jumper is seated on the owner; a growing bottom lifts it.
    virtual engine::Transform* SittingPoint() const = 0;

protected:
    ~BodyOwner() = default;
};

}  // namespace Game::Scripts::Bodies
