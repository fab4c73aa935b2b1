#pragma once
// The points of one frame that per-frame services (tweens, web requests, physics, cameras, animators)
// hook into. The frame driver owns them and raises them in order; the services, which sit below the
// driver, find the running frame's hooks through Current().
#include "engine/core/event.h"

namespace engine {

class FrameHooks {
public:
    /// The hooks of the running frame driver (asserts that one runs); CurrentOrNull when none may.
    static FrameHooks& Current();
    static FrameHooks* CurrentOrNull();
    static void SetCurrent(FrameHooks* hooks);
    /// Whether the running frames are drawn (true when no frame driver runs: nothing says otherwise).
    static bool Drawn();

    /// Per-frame services hook in here, in subscription order.
    Event<> FrameBegan;
    Event<> FixedStepped;
    Event<> AfterRoutines;
    /// Before each fixed step's FixedUpdate; once after the frame's fixed steps (even when there were
    /// none); after LateUpdate (camera work that must see every object's final pose).
    Event<> FixedStepBegan;
    Event<> FixedStepsEnded;
    Event<> LateStepped;

    /// False when nothing makes a picture of the frames (the headless app): work whose only result is
    /// what a picture shows (posing the limbs of a rig) is left out.
    bool drawn = true;
};

}  // namespace engine
