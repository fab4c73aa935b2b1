#pragma once
// One registered run of a routine, driven by a wrapper routine on the hidden worker.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/routines/routine.h"

namespace KestroCoroutine {

class KesCoroutine : public std::enable_shared_from_this<KesCoroutine> {
public:
    KesCoroutine(std::string key, engine::Routine iEnumerator, std::function<void(bool)> callback)
        : Callback(std::move(callback)), Key(std::move(key)), _iEnumerator(std::move(iEnumerator)) {}

    /// Raised by the wrapper when the run is over, with isStopped.
    engine::Event<KesCoroutine*, bool> Finished;
    std::function<void(bool)> Callback;
    std::string Key;

    bool Running() const { return _running; }
    /// Marks the run as started and starts the wrapper on the worker.
    void Start();
    /// Marks the run as stopped; the wrapper notices at its next resumption.
    void Stop() {
        _running = false;
        _stopped = true;
    }
    bool Stopped() const { return _stopped; }

private:
    static engine::Routine CallWrapper(std::shared_ptr<KesCoroutine> self);

    engine::Routine _iEnumerator;
    bool _running = false;
    bool _stopped = false;
};

}  // namespace KestroCoroutine
