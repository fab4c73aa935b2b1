#pragma once
// Plays one tutorial hint at a time and tells the caller when the player has made its gesture.
#include <functional>
#include <string>

#include "framework/utils/singleton_behaviour.h"

namespace Game::Scripts::Controllers {

enum class TutorialType { Tap = 0, Drag = 1, Hold = 2 };

class TutorialController : public KestroUtils::SingletonBehaviour<TutorialController> {
public:
    BUMPA_COMPONENT(TutorialController)

    /// Shows the hint; `onComplete` runs once when the gesture is made or the hint is stopped. Refused
    /// while another hint is shown.
    void Play(TutorialType type, std::function<void()> onComplete, std::string text, float speedMultiplier);
    /// Ends the shown hint as if its gesture had been made; a warning when none is shown.
    void StopActiveTutorial();
    bool IsActive() const { return _isActive; }
    TutorialType ActiveType() const { return _activeType; }
    const std::string& ActiveText() const { return _activeText; }

    void OnAwake() override {}

private:
    bool _isActive = false;
    TutorialType _activeType = TutorialType::Tap;
    std::string _activeText;
    std::function<void()> _onComplete;
};

}  // namespace Game::Scripts::Controllers
