/*
 * Provides the single scene object that hosts the routines and mirrors the controller's start and
 * finish events in a list of active keys.
 */
#include "framework/routines/coroutine_worker.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "framework/routines/coroutine_controller.h"

namespace KestroCoroutine {

namespace {
engine::Ref<CoroutineWorker> g_instance;
}

// A worker that no longer exists is replaced at the next call, so callers should ask for the
// instance each time instead of keeping the reference.
CoroutineWorker& CoroutineWorker::Instance() {
    if (CoroutineWorker* live = g_instance.Get()) return *live;
    engine::GameObject* o = engine::GameObject::Create("_CoroutineWorker");
    o->DontDestroyOnLoad();
    auto* worker = o->AddComponent<CoroutineWorker>();
    g_instance = worker;
    return *worker;
}

void CoroutineWorker::Awake() {
    started_ = CoroutineController::CoroutineStarted().Add(this, &CoroutineWorker::OnStarted);
    finished_ = CoroutineController::CoroutineFinished().Add(this, &CoroutineWorker::OnFinished);
}

void CoroutineWorker::OnDestroy() {
    CoroutineController::CoroutineStarted().Remove(started_);
    CoroutineController::CoroutineFinished().Remove(finished_);
    // Only the current instance may clear the registry; another worker component being destroyed
    // must leave the running entries alone.
    if (g_instance.Get() == this) CoroutineController::OnWorkerDestroyed();
}

void CoroutineWorker::OnStarted(KesCoroutine* c) { ActiveCoroutines.push_back(c->Key); }

// A stop raises this event before an overriding run is announced, so the old key is gone before
// the same key is added again.
void CoroutineWorker::OnFinished(KesCoroutine* c, bool) {
    auto it = std::find(ActiveCoroutines.begin(), ActiveCoroutines.end(), c->Key);
    if (it != ActiveCoroutines.end()) ActiveCoroutines.erase(it);
}

}  // namespace KestroCoroutine
