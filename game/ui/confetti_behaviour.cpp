/*
 * Runs each launch as a coroutine whose stored id lets a new launch stop the running one, so a
 * cut-off run does not raise LaunchEnd.
 */
#include "game/ui/confetti_behaviour.h"
#include "engine/core/process_state.h"

namespace Game::Scripts::UI {

namespace {
const bool kRegistered = engine::ProcessState::Register(+[] {
    ConfettiBehaviour::LaunchBegin.Clear();
    ConfettiBehaviour::LaunchEnd.Clear();
});
}  // namespace

void ConfettiBehaviour::OnLaunchBegin() {
    if (_confettiRoutine) StopRoutine(_confettiRoutine);
    _confettiRoutine = StartRoutine(LaunchRoutine());
}

engine::Routine ConfettiBehaviour::LaunchRoutine() {
    for (size_t i = 0; i < _batches.size(); ++i) {
        // Delays add up: 0.5 and then 0.3 start the second batch after about 0.8 seconds.
        if (_batches[i].Delay > 0.01f) co_yield engine::WaitForSeconds{_batches[i].Delay};
        for (auto& ref : _batches[i].Confettis)
            if (engine::ParticleEffect* effect = ref.Get()) {
                effect->Stop();
                effect->Clear();
                effect->Play();
            }
    }
    if (_delayAfterSequence > 0.01f) co_yield engine::WaitForSeconds{_delayAfterSequence};
    // Dropped before the event, so a LaunchEnd handler that launches again does not stop this
    // routine while it is still running.
    _confettiRoutine = {};
    if (LaunchEnd.HasHandlers()) LaunchEnd.Raise();
}

}  // namespace Game::Scripts::UI
