#pragma once
// Plays one tutorial hint at a time by its type and tells the caller when the player made the gesture.
#include <functional>
#include <string>

#include "engine/scene/archive.h"
#include "framework/utils/serializable_dictionary.h"
#include "framework/utils/singleton_behaviour.h"
#include "game/input/tutorial_base.h"

namespace Game::Scripts::Controllers {

enum class TutorialType { Tap = 0, Drag = 1, Hold = 2 };

using TutorialDictionary =
    KestroUtils::SerializableDictionary::SerializableDictionary<TutorialType,
                                                                engine::Ref<Tutorials::TutorialBase>>;

class TutorialController : public KestroUtils::SingletonBehaviour<TutorialController> {
public:
    BUMPA_COMPONENT(TutorialController)

    /// Shows the hint; `onComplete` runs once when the gesture is made or the hint is stopped. Refused
    /// (with an error in the log) while another hint is shown or when there is no hint of the type.
    void Play(TutorialType type, std::function<void()> onComplete, std::string text, float speedMultiplier);
    /// Ends the shown hint as if its gesture had been made; a warning when none is shown.
    void StopActiveTutorial();
    bool IsActive() const { return _activeTutorial.IsAlive(); }
    Tutorials::TutorialBase* ActiveTutorial() const { return _activeTutorial.Get(); }
    TutorialDictionary& Tutorials() { return _tutorialDictionary; }

    void OnAwake() override {}
    void Configure(engine::Archive& a) override {
        SingletonBehaviour::Configure(a);
        a.Field("_tutorialDictionary", _tutorialDictionary);
    }

private:
    TutorialDictionary _tutorialDictionary;
    engine::Ref<Tutorials::TutorialBase> _activeTutorial;
};

}  // namespace Game::Scripts::Controllers
