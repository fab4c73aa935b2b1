#pragma once
// The pop of an eaten item. The item itself leaves play the moment it is eaten (it stops colliding and
// counting at once); what the player sees instead is a stand-in with the item's look that swells, rises
// and fades in its place. A stand-in of each kind of item is copied from the first one eaten, renderers
// only, and its copies come from the object pool.
#include <map>
#include <string>

#include "engine/scene/game_object.h"

namespace Game::Scripts::LevelObjects {
class BaseCollectableBehaviour;
}

namespace Game::Scripts::UI {

class ItemPops {
public:
    static constexpr float kDuration = 0.3f;
    static constexpr float kSwell = 1.7f;

    /// `holder` keeps the stand-ins' templates out of sight (an inactive object this class may fill).
    explicit ItemPops(engine::GameObject& holder) : _holder(&holder) {}
    /// Plays the pop of `item` where it stands now; returns the stand-in, or null without a holder.
    engine::GameObject* Pop(const LevelObjects::BaseCollectableBehaviour& item);
    /// The template of the stand-ins for items of the kind of `item`, made on first need.
    engine::GameObject* TemplateFor(const LevelObjects::BaseCollectableBehaviour& item);

private:
    engine::Ref<engine::GameObject> _holder;
    std::map<std::string, engine::Ref<engine::GameObject>, std::less<>> _templates;
};

}  // namespace Game::Scripts::UI
