#pragma once
// Keyed routines: every registered routine has a string key, so it can be queried, stopped and kept
// single. A routine started without a key gets the key of its method (its class and name), so the same
// method runs at most once unless callers give keys. Delayed actions run an action after a time, after
// one fixed step, or once a condition holds.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/routines/routine.h"
#include "framework/routines/kes_coroutine.h"
#include "framework/utils/kes_log.h"

namespace KestroCoroutine {

class CoroutineController {
public:
    using OnFinished = std::function<void(bool isStopped)>;
    using Action = std::function<void()>;
    using Predicate = std::function<bool()>;

    static engine::Event<KesCoroutine*>& CoroutineStarted();
    static engine::Event<KesCoroutine*, bool>& CoroutineFinished();
    /// The registry: at most one routine per key.
    static std::map<std::string, std::shared_ptr<KesCoroutine>>& Coroutines();
    static KestroLog::KesLog& Log();

    static void StartCoroutine(engine::Routine iEnumerator, bool overrideIfExists = false, OnFinished onFinished = {});
    static void StartCoroutine(engine::Routine iEnumerator, std::string_view key, bool overrideIfExists = false,
                               OnFinished onFinished = {});
    // A string literal must pick the keyed form, not convert to bool.
    static void StartCoroutine(engine::Routine iEnumerator, const char* key, bool overrideIfExists = false,
                               OnFinished onFinished = {}) {
        StartCoroutine(std::move(iEnumerator), std::string_view(key), overrideIfExists, std::move(onFinished));
    }

    /// Stops the routine registered under the routine's generated key; an absent routine does nothing.
    static void StopCoroutine(const engine::Routine& iEnumerator);
    static void StopCoroutine(std::string_view key);
    static bool IsCoroutineRunning(const engine::Routine& iEnumerator);
    static bool IsCoroutineRunning(std::string_view key);

    static void DoAfterGivenTime(float time, Action actionToInvoke, std::optional<std::string> key = std::nullopt,
                                 bool overrideIfExists = false, bool ignoreTimeScale = true);
    static void DoAfterFixedUpdate(Action actionToInvoke, std::optional<std::string> key = std::nullopt,
                                   bool ignoreTimeScale = true);
    static void DoAfterCondition(Predicate predicate, Action actionToInvoke,
                                 std::optional<std::string> key = std::nullopt);

    /// New routines, not started.
    static engine::Routine WaitUntil(Predicate predicate, Action actionToInvoke);
    static engine::Routine Wait(float time, Action actionToInvoke);
    static engine::Routine WaitInRealtime(float time, Action actionToInvoke);

    static std::string GenerateKey(const engine::Routine& iEnumerator);

    /// The worker went away with every routine on it: their entries can never finish, so they go too.
    static void OnWorkerDestroyed();

private:
    static void Register(const std::string& key, engine::Routine iEnumerator, OnFinished onFinished);
    static void StartUnregistered(engine::Routine routine);
    static void OnCoroutineFinished(KesCoroutine* handle, bool isStopped);
};

/// Thin forwards in the shape of extension calls.
struct EnumeratorExtensions {
    static void StartCoroutine(engine::Routine r, bool overrideIfExists = false,
                               CoroutineController::OnFinished onFinished = {}) {
        CoroutineController::StartCoroutine(std::move(r), overrideIfExists, std::move(onFinished));
    }
    static void StartCoroutine(engine::Routine r, std::string_view key, bool overrideIfExists = false,
                               CoroutineController::OnFinished onFinished = {}) {
        CoroutineController::StartCoroutine(std::move(r), key, overrideIfExists, std::move(onFinished));
    }
    static void StartCoroutine(engine::Routine r, const char* key, bool overrideIfExists = false,
                               CoroutineController::OnFinished onFinished = {}) {
        CoroutineController::StartCoroutine(std::move(r), key, overrideIfExists, std::move(onFinished));
    }
    static void StopCoroutine(const engine::Routine& r) { CoroutineController::StopCoroutine(r); }
    /// The routine argument is ignored; the key decides.
    static void StopCoroutine(const engine::Routine&, std::string_view key) { CoroutineController::StopCoroutine(key); }
};

struct ActionExtensions {
    /// Never overrides; counts real time.
    static void DoAfterGivenTime(CoroutineController::Action action, float time,
                                 std::optional<std::string> key = std::nullopt) {
        CoroutineController::DoAfterGivenTime(time, std::move(action), std::move(key), false, true);
    }
};

}  // namespace KestroCoroutine
