/*
 * Runs one hint at a time: Play looks the hint up by type, marks it active and starts its
 * animation with a callback that frees the slot again. Stopping goes through the hint itself, so
 * both endings share that callback.
 */
#include "game/input/tutorial_controller.h"

#include "engine/core/log.h"

namespace Game::Scripts::Controllers {

namespace {

const char* TutorialTypeName(TutorialType type) {
    switch (type) {
        case TutorialType::Tap:
            return "Tap";
        case TutorialType::Drag:
            return "Drag";
        case TutorialType::Hold:
            return "Hold";
    }
    return "Unknown";
}

}  // namespace

void TutorialController::Play(TutorialType type, std::function<void()> onComplete, std::string text,
                              float speedMultiplier) {
    if (_activeTutorial) {
        engine::Log::Error("There is a tutorial which is currently running!");
        return;
    }
    engine::Ref<Tutorials::TutorialBase> hint;
    if (!_tutorialDictionary.TryGetValue(type, hint) || !hint) {
        engine::Log::Error(std::string("There is not a tutorial with type: ") + TutorialTypeName(type));
        return;
    }
    // Set before Animate, so that a callback fired during that call is not undone by a late
    // assignment.
    _activeTutorial = hint;
    engine::Ref<TutorialController> self(this);
    hint->Animate(
        [self, onComplete = std::move(onComplete)] {
            // The slot is freed first so that onComplete may itself call Play for the next hint.
            if (TutorialController* c = self.Get()) c->_activeTutorial.Reset();
            if (onComplete) onComplete();
        },
        text, speedMultiplier);
}

void TutorialController::StopActiveTutorial() {
    if (Tutorials::TutorialBase* hint = _activeTutorial.Get()) {
        // This only flags the hint: the slot stays taken, and Play refuses, until the hint runs
        // its callback.
        hint->OnFinish();
        return;
    }
    engine::Log::Warning("There is not an active tutorial!");
}

}  // namespace Game::Scripts::Controllers
