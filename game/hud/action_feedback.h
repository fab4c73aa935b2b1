#pragma once
// Every action of play answered on screen: an eaten item swells away in a burst of crumbs and its eater
// swells for a beat; a landing squashes the lander for a beat and rings dust around its feet; a character
// knocked down under a jumper thuds in a wider ring, and a squash throws stars over it; a jump onto
// someone heavier says "TOO BIG!" over them; an enemy out of the match says "OUT!" in a ring of its own
// colour; a touch leaves a ripple under the finger; a won match ends with the player smiling and hopping
// for joy. Sounds for the same moments live elsewhere; these are only what the eye gets.
#include <optional>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/ui/image.h"
#include "engine/visuals/particle_effect.h"
#include "game/hud/pooled_looks.h"

namespace Game::Scripts::LevelObjects {
class BaseCollectableBehaviour;
}
namespace Game::Scripts::Characters {
class CharacterController;
class IJumpTarget;
}  // namespace Game::Scripts::Characters
namespace Game::Scripts::Bodies {
class BodyBehaviour;
}

namespace Game::Scripts::UI {

class ActionFeedback : public engine::Component {
public:
    BUMPA_COMPONENT(ActionFeedback)

    static constexpr const char* kTooBig = "TOO BIG!";
    static constexpr const char* kOut = "OUT!";
    /// Beats of the others started in one frame at most (a crowd has many a frame); the rest are left out.
    static constexpr int kLooksPerFrame = 1;

    void OnEnable() override;
    void OnDisable() override;
    void Configure(engine::Archive& a) override {
        a.Field("_eatPop", _eatPop).Field("_squashStars", _squashStars).Field("_ripple", _ripple);
    }

private:
    void OnEaten(LevelObjects::BaseCollectableBehaviour* item, engine::GameObject* eater);
    void OnJumpedOn(Characters::CharacterController* target, Characters::IJumpTarget* jumper);
    void OnPointerDown(engine::Vector2 screen);
    void OnMatchStarted();
    void OnMatchEnded(bool success);
    void OnLanded(Characters::CharacterController* character);
    void OnEliminated(Characters::CharacterController* character);
    /// A short squash-and-stretch of a body (left alone while it hops for a win).
    void Squash(Bodies::BodyBehaviour& body, float amount);
    /// Only a picture shows the pooled looks: a game that draws nothing makes none. The player's own
    /// beats always play; the others' while the frame can afford them.
    PooledLooks* Looks(bool player);
    bool Afford();
    void Burst(engine::ParticleEffect* original, engine::Vector3 at);
    void Say(const char* word, engine::Color color, engine::Transform& over);

    engine::Ref<engine::ParticleEffect> _eatPop;
    engine::Ref<engine::ParticleEffect> _squashStars;
    /// The disc that spreads under a touch (inactive in the scene; it is reused).
    engine::Ref<engine::Image> _ripple;
    std::optional<PooledLooks> _looks;
    int64_t _looksFrame = -1;
    int _looksStarted = 0;
    /// The won player's body, hopping: the other beats leave its scale alone.
    engine::Ref<Bodies::BodyBehaviour> _hopping;
};

}  // namespace Game::Scripts::UI
