#pragma once
// The running engine: one clock, one scene, one routine runner and the frame loop that steps them.
// Exactly one runtime exists at a time. It sits on top of the engine: the pieces below it reach the
// running scene, clock, tweens and frame hooks through their own Current(), which the runtime sets.
//
// One frame, in order: web request completions; pending Starts; the fixed steps the accumulator owes
// (FixedUpdate, then the routines waiting for a fixed step); Update; routines; tweens; LateUpdate; end of
// frame (destruction, scene loads).
#include <memory>
#include <optional>

#include "engine/core/clock.h"
#include "engine/core/event.h"
#include "engine/core/frame_hooks.h"
#include "engine/routines/routine_runner.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween_manager.h"

namespace engine {

class NavigationWorld;
class PhysicsWorld;

// The runtime raises its own frame hooks, so callers may subscribe through it or through FrameHooks.
class Runtime : public FrameHooks {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();
    static bool Exists();

    Clock& clock() { return clock_; }
    Scene& scene() { return scene_; }
    RoutineRunner& routines() { return routines_; }
    TweenManager& tweens() { return tweens_; }
    PhysicsWorld& physics() { return *physics_; }
    NavigationWorld& navigation() { return *navigation_; }

    /// Steps one frame of `unscaledDt` seconds; real time advances by `realDt` (default: the same).
    void Step(float unscaledDt, std::optional<double> realDt = std::nullopt);

    /// Application notifications, sent to every active component and to the events below.
    void SetPaused(bool paused);
    void SetFocused(bool focused);
    /// Sends the quit notification once (then saves the preferences); later calls do nothing.
    void NotifyQuit();
    /// Asks the frame driver to stop after this frame.
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    bool Paused() const { return paused_; }
    bool Focused() const { return focused_; }

    Event<bool> ApplicationPause;
    Event<bool> ApplicationFocus;
    Event<> ApplicationQuit;

private:
    Clock clock_;
    RoutineRunner routines_;
    Scene scene_;
    TweenManager tweens_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<NavigationWorld> navigation_;
    bool paused_ = false;
    bool focused_ = true;
    bool quitRequested_ = false;
    bool quitNotified_ = false;
};

}  // namespace engine
