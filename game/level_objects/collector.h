#pragma once
// What picks up food and runs into obstacles: a character. The level objects sit below the characters,
// so they know them only through this.
namespace Game::Scripts::LevelObjects {

class Collector {
public:
    /// Only a running character collects.
    virtual bool CanCollect() const = 0;
    /// One level up or down.
    virtual void Upgrade() = 0;
    virtual void Downgrade() = 0;
    /// The player's character: what she does is heard in front and felt.
    virtual bool IsPlayer() const { return false; }

protected:
    ~Collector() = default;
};

}  // namespace Game::Scripts::LevelObjects
