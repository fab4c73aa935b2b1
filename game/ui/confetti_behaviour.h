#pragma once
// Plays the success confetti: batches of particle effects in order, each after its own delay, then
// reports the end of the launch. One launch at a time; a new launch restarts it.
#include <vector>

#include "engine/core/event.h"
#include "engine/routines/routine.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/visuals/particle_effect.h"

namespace Game::Scripts::UI {

class ConfettiBehaviour : public engine::Component {
public:
    BUMPA_COMPONENT(ConfettiBehaviour)

    struct ConfettiBatch {
        std::vector<engine::Ref<engine::ParticleEffect>> Confettis;
        float Delay = 0;

        void Configure(engine::Archive& a) { a.Field("Confettis", Confettis).Field("Delay", Delay); }
    };

    static inline engine::Event<> LaunchBegin;
    static inline engine::Event<> LaunchEnd;

    static void Launch() {
        if (LaunchBegin.HasHandlers()) LaunchBegin.Raise();
    }
    /// While an enabled confetti component exists.
    static bool SceneHasConfetti() { return LaunchBegin.HasHandlers(); }

    void OnEnable() override { LaunchBegin.Add(this, &ConfettiBehaviour::OnLaunchBegin); }
    void OnDisable() override { LaunchBegin.Remove(this, &ConfettiBehaviour::OnLaunchBegin); }
    void Configure(engine::Archive& a) override {
        a.Field("_batches", _batches).Field("_delayAfterSequence", _delayAfterSequence);
    }

private:
    void OnLaunchBegin();
    engine::Routine LaunchRoutine();

    std::vector<ConfettiBatch> _batches;
    float _delayAfterSequence = 0;
    engine::RoutineId _confettiRoutine{};
};

}  // namespace Game::Scripts::UI
