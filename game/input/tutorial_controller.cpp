#include "game/input/tutorial_controller.h"

#include "engine/core/log.h"

namespace Game::Scripts::Controllers {

void TutorialController::Play(TutorialType type, std::function<void()> onComplete, std::string text,
                              float /*speedMultiplier*/) {
    if (_isActive) {
        engine::Log::Warning("A tutorial is already active!");
        return;
    }
    _isActive = true;
    _activeType = type;
    _activeText = std::move(text);
    _onComplete = std::move(onComplete);
}

void TutorialController::StopActiveTutorial() {
    if (!_isActive) {
        engine::Log::Warning("There is not an active tutorial!");
        return;
    }
    _isActive = false;
    auto done = std::move(_onComplete);
    _onComplete = nullptr;
    if (done) done();
}

}  // namespace Game::Scripts::Controllers
