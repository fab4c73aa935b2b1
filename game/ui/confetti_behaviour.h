#pragma once
// Plays the success confetti. The particle batches come with the effect itself; the launch request and
// its listeners are here.
#include "engine/core/event.h"
#include "engine/scene/component.h"

namespace Game::Scripts::UI {

class ConfettiBehaviour : public engine::Component {
public:
    BUMPA_COMPONENT(ConfettiBehaviour)

    static inline engine::Event<> LaunchBegin;
    static inline engine::Event<> LaunchEnd;

    static void Launch() { LaunchBegin.Raise(); }
    static bool SceneHasConfetti() { return LaunchBegin.HasHandlers(); }
};

}  // namespace Game::Scripts::UI
