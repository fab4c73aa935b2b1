#pragma once
// Every action of play answered on screen: an eaten item swells away in a burst of crumbs and its eater
// swells for a beat; a squash throws stars over the victim; a jump onto someone heavier says "TOO BIG!" over
// them; a touch leaves a ripple under the finger; a won match ends with the player hopping for joy. Sounds
// for the same moments live elsewhere; these are only what the eye gets.
#include <optional>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/ui/image.h"
#include "engine/visuals/particle_effect.h"
#include "game/hud/item_pops.h"

namespace Game::Scripts::LevelObjects {
class BaseCollectableBehaviour;
}
namespace Game::Scripts::Characters {
class CharacterController;
class IJumpTarget;
}  // namespace Game::Scripts::Characters

namespace Game::Scripts::UI {

class ActionFeedback : public engine::Component {
public:
    BUMPA_COMPONENT(ActionFeedback)

    static constexpr const char* kTooBig = "TOO BIG!";

    void OnEnable() override;
    void OnDisable() override;
    void Configure(engine::Archive& a) override {
        a.Field("_eatPop", _eatPop).Field("_squashStars", _squashStars).Field("_ripple", _ripple);
    }

private:
    void OnEaten(LevelObjects::BaseCollectableBehaviour* item, engine::GameObject* eater);
    void OnJumpedOn(Characters::CharacterController* target, Characters::IJumpTarget* jumper);
    void OnPointerDown(engine::Vector2 screen);
    void OnMatchEnded(bool success);
    void Burst(engine::ParticleEffect* original, engine::Vector3 at);
    void Say(const char* word, engine::Color color, engine::Transform& over);

    engine::Ref<engine::ParticleEffect> _eatPop;
    engine::Ref<engine::ParticleEffect> _squashStars;
    /// The disc that spreads under a touch (inactive in the scene; it is reused).
    engine::Ref<engine::Image> _ripple;
    std::optional<ItemPops> _itemPops;
};

}  // namespace Game::Scripts::UI
