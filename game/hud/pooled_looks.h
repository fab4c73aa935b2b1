#pragma once
// Looks that play out in the world for a moment and go back to the object pool: the pop of an eaten item
// and a ring of dust on the ground. The eaten item itself leaves play the moment it is eaten (it stops
// colliding and counting at once); what the player sees instead is a stand-in with the item's look that
// swells, rises and fades in its place. The stand-in of each kind of item is copied from the first one
// eaten, renderers only.
#include <map>
#include <string>

#include "engine/math/color.h"
#include "engine/scene/game_object.h"

namespace Game::Scripts::LevelObjects {
class BaseCollectableBehaviour;
}

namespace Game::Scripts::UI {

class PooledLooks {
public:
    static constexpr float kPopDuration = 0.3f;
    static constexpr float kPopSwell = 1.7f;
    static constexpr float kRingDuration = 0.4f;

    /// `holder` keeps the templates out of sight (an inactive object this class may fill).
    explicit PooledLooks(engine::GameObject& holder) : _holder(&holder) {}
    /// Plays the pop of `item` where it stands now; returns the stand-in, or null without a holder.
    engine::GameObject* Pop(const LevelObjects::BaseCollectableBehaviour& item);
    /// The template of the stand-ins for items of the kind of `item`, made on first need.
    engine::GameObject* TemplateFor(const LevelObjects::BaseCollectableBehaviour& item);
    /// A flat ring that spreads on the ground from `at` to `diameter` metres and fades.
    engine::GameObject* Ring(engine::Vector3 at, float diameter, engine::Color color);

private:
    engine::Ref<engine::GameObject> _holder;
    struct Template {
        engine::Ref<engine::GameObject> object;
        /// Some part has a mesh built at run time, which a copy from the pool has to be given.
        bool builtMeshes = false;
    };
    const Template* Find(const LevelObjects::BaseCollectableBehaviour& item);

    std::map<std::string, Template, std::less<>> _templates;
    engine::Ref<engine::GameObject> _ring;
};

}  // namespace Game::Scripts::UI
