#pragma once
// Food and obstacles: a running character that touches one grows (fast food) or shrinks (vegetables,
// walls) by one level; food vanishes, obstacles stay and act again at the next touch.
#include "engine/scene/archive.h"
#include "game/level_objects/base_interactable_behaviour.h"
#include "game/level_objects/collector.h"

namespace engine {
class GameObject;
}

namespace Game::Scripts::LevelObjects {

class BaseCollectableBehaviour : public BaseInteractableBehaviour {
public:
    /// Raised when a character collects the object.
    engine::Event<BaseCollectableBehaviour*> Collected;
    /// Any item eaten, with who ate it: what the screen shows of eating listens here.
    static inline engine::Event<BaseCollectableBehaviour*, engine::GameObject*> AnyCollected;
    /// Configured per template; nothing reads it.
    float Amount = 0;
    /// Whether the object vanishes when collected.
    bool Destructable = true;
    /// True: the collecting character grows one level; false: it shrinks one.
    bool IsBuffer = false;

    /// `other` has entered the object's trigger: a running character collects it; anything else,
    /// or a character that is not running, is ignored. True when it was collected.
    bool CollectBy(engine::GameObject& other);

    /// The object's trigger reports whoever enters it.
    void OnTriggerEnter(engine::Collider& other) override;

    void Configure(engine::Archive& a) override;

protected:
    BaseCollectableBehaviour(bool destructable, bool isBuffer)
        : Destructable(destructable), IsBuffer(isBuffer) {}
    virtual void OnCollected() = 0;

private:
    void ReshapeButt(Collector& character);
};

}  // namespace Game::Scripts::LevelObjects
