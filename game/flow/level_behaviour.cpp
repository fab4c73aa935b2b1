/*
 * Gives levels their shared start and finish. Initialize announces the level, applies its sky and
 * starts the drag hint, then reports back without waiting for the gesture. Complete only schedules
 * the static Completed event, which InGameController listens to.
 */
#include "game/flow/level_behaviour.h"

#include "engine/core/process_state.h"
#include "engine/scene/game_object.h"
#include "framework/routines/coroutine_controller.h"
#include "game/flow/render_settings.h"
#include "game/input/tutorial_controller.h"
#include "game/ui/confetti_behaviour.h"

namespace Game::Scripts::Behaviours {

using Game::Scripts::Controllers::TutorialController;
using Game::Scripts::Controllers::TutorialType;

namespace {
const bool kRegistered = engine::ProcessState::Register(+[] {
    LevelBehaviour::Started.Clear();
    LevelBehaviour::Completed.Clear();
});
}  // namespace

void LevelBehaviour::Initialize(Action onInitialized) {
    Started.Raise();
    RenderSettings::Skybox = _skybox;
    // The gesture may come after the level is destroyed, so the hint's callback goes through a
    // Ref.
    engine::Ref<LevelBehaviour> self(this);
    if (TutorialController* tutorial = TutorialController::Instance())
        tutorial->Play(
            TutorialType::Drag,
            [self] {
                if (LevelBehaviour* level = self.Get()) level->OnTutorialCompleted();
            },
            "Drag To Move", 1);
    if (onInitialized) onInitialized();
}

void LevelBehaviour::Complete(bool isSuccess, float delayTime) {
    if (isSuccess) UI::ConfettiBehaviour::Launch();
    // The delayed callback captures only the result, not the level, so Completed is raised even if
    // the level is gone by then.
    KestroCoroutine::CoroutineController::DoAfterGivenTime(
        delayTime, [isSuccess] { Completed.Raise(isSuccess); }, std::nullopt, false, true);
}

}  // namespace Game::Scripts::Behaviours
