/*
 * Keeps a registry of routines by key and offers delayed actions on top of it. A keyed start goes
 * through Register, which wraps the routine in a KesCoroutine, starts it on the worker and files
 * it under its key. An entry leaves the registry either at once in StopCoroutine or, after a
 * natural end, in OnCoroutineFinished, and each of these two raises CoroutineFinished. Delayed
 * actions without a key skip the registry and run directly on the worker.
 */
#include "framework/routines/coroutine_controller.h"

#include "engine/runtime/runtime.h"
#include "framework/routines/coroutine_worker.h"

namespace KestroCoroutine {

engine::Event<KesCoroutine*>& CoroutineController::CoroutineStarted() {
    static engine::Event<KesCoroutine*> ev;
    return ev;
}

engine::Event<KesCoroutine*, bool>& CoroutineController::CoroutineFinished() {
    static engine::Event<KesCoroutine*, bool> ev;
    return ev;
}

std::map<std::string, std::shared_ptr<KesCoroutine>>& CoroutineController::Coroutines() {
    static std::map<std::string, std::shared_ptr<KesCoroutine>> registry;
    return registry;
}

KestroLog::KesLog& CoroutineController::Log() {
    static KestroLog::KesLog log("CoroutineController", KestroLog::DebugLevels::Warning);
    return log;
}

// An absent routine gives an empty key, which is why the stop and running checks test the routine
// before asking for its key.
std::string CoroutineController::GenerateKey(const engine::Routine& iEnumerator) {
    return iEnumerator ? iEnumerator.DefaultKey() : std::string();
}

void CoroutineController::StartCoroutine(engine::Routine iEnumerator, bool overrideIfExists,
                                         OnFinished onFinished) {
    std::string key = GenerateKey(iEnumerator);
    StartCoroutine(std::move(iEnumerator), std::string_view(key), overrideIfExists, std::move(onFinished));
}

// When the key is taken and overriding is off, the new routine is dropped without running and its
// onFinished is not called; the run already registered goes on untouched.
void CoroutineController::StartCoroutine(engine::Routine iEnumerator, std::string_view keyView,
                                         bool overrideIfExists, OnFinished onFinished) {
    std::string key(keyView);
    if (Coroutines().count(key)) {
        if (!overrideIfExists) {
            Log().Error("Coroutine ALREADY exists! Key: " + key + "\n" +
                        "Hint: You can override it or if you want multiple instances then give this "
                        "coroutine a key!");
            return;
        }
        Log().Info("Coroutine already exists! It will be OVERRIDEN! Key: " + key);
        // The old entry must go before the new one is filed. The old run's own callback comes
        // later, when its wrapper resumes, so it can arrive with isStopped true after the new run
        // has been registered under the same key.
        StopCoroutine(key);
    }
    Register(key, std::move(iEnumerator), std::move(onFinished));
}

void CoroutineController::Register(const std::string& key, engine::Routine iEnumerator,
                                   OnFinished onFinished) {
    Log().Debug("Coroutine will be started. Key: " + key);
    auto handle = std::make_shared<KesCoroutine>(key, std::move(iEnumerator), std::move(onFinished));
    handle->Finished.Add(&CoroutineController::OnCoroutineFinished);
    // Starting before filing the entry works because the wrapper yields a frame before the first
    // step of the routine, so that step finds its key registered. Start also creates the worker if
    // there is none, ahead of the CoroutineStarted event that the worker listens to.
    handle->Start();
    Coroutines()[key] = handle;
    CoroutineStarted().Raise(handle.get());
}

// Called from the wrapper at the end of a run. Only a natural end gets past the stopped check;
// after an override the key already belongs to the new run, and erasing by key here would remove
// the wrong entry.
void CoroutineController::OnCoroutineFinished(KesCoroutine* handle, bool isStopped) {
    handle->Finished.Remove(&CoroutineController::OnCoroutineFinished);
    if (isStopped) return;  // the stop removed the entry and raised the event already
    auto& registry = Coroutines();
    auto it = registry.find(handle->Key);
    if (it == registry.end() || it->second.get() != handle) {
        // Either the key is gone, or it now belongs to a newer run that this one must not touch.
        Log().Error("Coroutine does NOT exist! Key: " + handle->Key);
        return;
    }
    // The extra owner keeps the run alive for the event's listeners after its entry is erased.
    std::shared_ptr<KesCoroutine> keep = it->second;
    registry.erase(it);
    CoroutineFinished().Raise(keep.get(), false);
}

void CoroutineController::StopCoroutine(const engine::Routine& iEnumerator) {
    if (!iEnumerator) return;
    StopCoroutine(GenerateKey(iEnumerator));
}

// Stopping only sets flags on the run, while the entry and the CoroutineFinished event are dealt
// with at once. The key is therefore free as soon as this returns, although the run's callback
// waits for the wrapper's next resumption: a run stopped 1 s into a 10 s wait calls it when that
// wait is over.
void CoroutineController::StopCoroutine(std::string_view keyView) {
    std::string key(keyView);
    auto& registry = Coroutines();
    auto it = registry.find(key);
    if (it == registry.end()) {
        Log().Error("Coroutine does NOT exist! Key: " + key);
        return;
    }
    // Held locally because erasing the entry may drop another owner while the handle is still
    // needed for the event.
    std::shared_ptr<KesCoroutine> handle = it->second;
    handle->Stop();
    registry.erase(it);
    CoroutineFinished().Raise(handle.get(), true);
    Log().Debug("Coroutine is STOPPED! Key: " + key);
}

bool CoroutineController::IsCoroutineRunning(const engine::Routine& iEnumerator) {
    if (!iEnumerator) return false;
    return IsCoroutineRunning(GenerateKey(iEnumerator));
}

// A registered key is not enough: during a run's finish callback the entry is still there but the
// run has ended, so this gives false.
bool CoroutineController::IsCoroutineRunning(std::string_view keyView) {
    auto& registry = Coroutines();
    auto it = registry.find(std::string(keyView));
    return it != registry.end() && it->second->Running();
}

// Such a routine has no key, so it cannot be stopped or queried here, and it raises neither of the
// controller's events.
void CoroutineController::StartUnregistered(engine::Routine routine) {
    CoroutineWorker& worker = CoroutineWorker::Instance();
    worker.StartRoutine(std::move(routine));
}

// With a key, the usual rule for taken keys applies: unless overriding is on, an action under a
// key in use is dropped and never runs.
void CoroutineController::DoAfterGivenTime(float time, Action actionToInvoke, std::optional<std::string> key,
                                           bool overrideIfExists, bool ignoreTimeScale) {
    engine::Routine routine = ignoreTimeScale ? WaitInRealtime(time, std::move(actionToInvoke))
                                              : Wait(time, std::move(actionToInvoke));
    if (!key) return StartUnregistered(std::move(routine));
    StartCoroutine(std::move(routine), std::string_view(*key), overrideIfExists, {});
}

// The step length is read once, at the call, and waited for as a plain time span: with a fixed
// step of 0.02 s the action runs after a 0.02 s wait.
void CoroutineController::DoAfterFixedUpdate(Action actionToInvoke, std::optional<std::string> key,
                                             bool ignoreTimeScale) {
    float step = engine::Runtime::Current().clock().FixedDeltaTime();
    engine::Routine routine = ignoreTimeScale ? WaitInRealtime(step, std::move(actionToInvoke))
                                              : Wait(step, std::move(actionToInvoke));
    if (!key) return StartUnregistered(std::move(routine));
    // Registered without the taken-key check; a run already under the key gives way so the registry keeps
    // one routine per key.
    if (Coroutines().count(*key)) StopCoroutine(*key);
    Register(*key, std::move(routine), {});
}

// A taken key is always replaced here: the earlier run is stopped first, so its action does not
// run if it was still waiting.
void CoroutineController::DoAfterCondition(Predicate predicate, Action actionToInvoke,
                                           std::optional<std::string> key) {
    engine::Routine routine = WaitUntil(std::move(predicate), std::move(actionToInvoke));
    if (!key) return StartUnregistered(std::move(routine));
    if (Coroutines().count(*key)) StopCoroutine(*key);
    Register(*key, std::move(routine), {});
}

engine::Routine CoroutineController::WaitUntil(Predicate predicate, Action actionToInvoke) {
    // The owning predicate goes into a local first: as a temporary inside co_yield it would be freed
    // twice by the compiler (see engine/routines/routine.h).
    engine::WaitUntil until{std::move(predicate)};
    co_yield std::move(until);
    if (actionToInvoke) actionToInvoke();
}

// The arguments are taken by value so that they live in the coroutine's frame; references could
// dangle, since the body goes on after the creating call has returned.
engine::Routine CoroutineController::Wait(float time, Action actionToInvoke) {
    co_yield engine::WaitForSeconds{time};
    if (actionToInvoke) actionToInvoke();
}

engine::Routine CoroutineController::WaitInRealtime(float time, Action actionToInvoke) {
    co_yield engine::WaitForSecondsRealtime{time};
    if (actionToInvoke) actionToInvoke();
}

// Entries are dropped silently: neither CoroutineFinished nor the callbacks of the runs are called
// from here.
void CoroutineController::OnWorkerDestroyed() {
    Coroutines().clear();
}

}  // namespace KestroCoroutine
