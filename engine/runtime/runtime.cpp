/*
 * Builds the engine's pieces, makes them reachable as the current ones and drives each frame in a
 * fixed order. Step does not call physics, navigation or debug drawing directly: the constructor
 * subscribes them to the frame hooks that Step raises.
 */
#include "engine/runtime/runtime.h"

#include <cassert>

#include "engine/navigation/nav_mesh.h"
#include "engine/net/web_requests.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/preferences.h"
#include "engine/visuals/debug_draw.h"

namespace engine {

namespace {
Runtime* g_current = nullptr;
}

Runtime::Runtime() : routines_(clock_), scene_(routines_) {
    assert(!g_current && "only one runtime may exist at a time");
    g_current = this;
    Clock::SetCurrent(&clock_);
    Scene::SetCurrent(&scene_);
    FrameHooks::SetCurrent(this);
    TweenManager::SetCurrent(&tweens_);
    physics_ = std::make_unique<PhysicsWorld>();
    // Runs once per fixed step, while FixedStepsEnded is raised once per frame. A frame owing 2
    // steps runs this handler twice and the interpolation once; a frame owing 0 still runs the
    // interpolation.
    FixedStepBegan.Add([this] { physics_->RestoreSimulatedPoses(); });
    FixedStepped.Add([this] { physics_->Step(clock_.FixedDeltaTime()); });
    FixedStepsEnded.Add([this] { physics_->WriteInterpolatedPoses(clock_.FixedStepFraction()); });
    navigation_ = std::make_unique<NavigationWorld>();
    FrameBegan.Add([] { DebugDraw::Clear(); });
    FixedStepsEnded.Add([this] { navigation_->Update(clock_.DeltaTime()); });
}

Runtime::~Runtime() {
    physics_->SetShuttingDown();
    // Cleared while the runtime, scene and clock are still current, so code run by the teardown
    // can still reach them.
    scene_.Clear();
    routines_.Clear();
    tweens_.KillAll();
    WebRequests::AbortAll();
    g_current = nullptr;
    FrameHooks::SetCurrent(nullptr);
    Scene::SetCurrent(nullptr);
    Clock::SetCurrent(nullptr);
}

Runtime& Runtime::Current() {
    assert(g_current && "no engine runtime exists");
    return *g_current;
}

bool Runtime::Exists() {
    return g_current != nullptr;
}

void Runtime::Step(float unscaledDt, std::optional<double> realDt) {
    clock_.BeginFrame(unscaledDt, realDt.value_or(unscaledDt));
    WebRequests::Poll();  // completions are seen by routines and handlers of this frame
    FrameBegan.Raise();
    scene_.RunPendingStarts();
    // The count is taken once, before the first step, so nothing done during a step alters how
    // many this loop runs.
    for (int steps = clock_.TakeFixedSteps(); steps > 0; --steps) {
        clock_.SetInFixedStep(true);
        FixedStepBegan.Raise();
        scene_.FixedUpdate();
        FixedStepped.Raise();
        routines_.StepFixed();
        clock_.SetInFixedStep(false);
    }
    FixedStepsEnded.Raise();
    scene_.Update();
    routines_.StepFrame();
    tweens_.Update(clock_.DeltaTime(), clock_.UnscaledDeltaTime());
    AfterRoutines.Raise();
    scene_.LateUpdate();
    LateStepped.Raise();
    scene_.EndOfFrame();
}

void Runtime::SetPaused(bool paused) {
    paused_ = paused;
    scene_.Broadcast(&Component::OnApplicationPause, paused);
    ApplicationPause.Raise(paused);
}

void Runtime::SetFocused(bool focused) {
    focused_ = focused;
    scene_.Broadcast(&Component::OnApplicationFocus, focused);
    ApplicationFocus.Raise(focused);
}

void Runtime::NotifyQuit() {
    if (quitNotified_) return;
    // Set before the broadcast, so a quit handler that calls NotifyQuit again returns at once
    // instead of recursing.
    quitNotified_ = true;
    scene_.BroadcastQuit();
    ApplicationQuit.Raise();
    Preferences::Save();  // whatever the quit handlers stored must not be lost
}

}  // namespace engine
