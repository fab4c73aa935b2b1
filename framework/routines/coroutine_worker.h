#pragma once
// The hidden, persistent scene object on which every routine of the controller runs.
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/scene/component.h"

namespace KestroCoroutine {

class KesCoroutine;

class CoroutineWorker : public engine::Component {
public:
    BUMPA_COMPONENT(CoroutineWorker)

    /// Keys of the registered routines that are running; kept for inspection.
    std::vector<std::string> ActiveCoroutines;

    /// The worker, created (and kept across scene loads) when there is none.
    static CoroutineWorker& Instance();

    void Awake() override;
    void OnDestroy() override;

private:
    void OnStarted(KesCoroutine* c);
    void OnFinished(KesCoroutine* c, bool isStopped);

    engine::EventToken started_, finished_;
};

}  // namespace KestroCoroutine
