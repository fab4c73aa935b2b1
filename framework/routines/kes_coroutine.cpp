/*
 * Drives one wrapped routine step by step from a wrapper on the worker, then reports its end
 * through the callback and the Finished event.
 */
#include "framework/routines/kes_coroutine.h"

#include <exception>
#include <stdexcept>

#include "engine/core/log.h"
#include "framework/routines/coroutine_worker.h"

namespace KestroCoroutine {

// The flag is set first because the wrapper's loop runs only while it is true. The object must be
// owned by a shared_ptr, since the wrapper shares that ownership and so outlives removal from the
// registry.
void KesCoroutine::Start() {
    _running = true;
    CoroutineWorker::Instance().StartRoutine(CallWrapper(shared_from_this()));
}

engine::Routine KesCoroutine::CallWrapper(std::shared_ptr<KesCoroutine> self) {
    // The wrapped routine's first step never runs inside the start call.
    co_yield engine::WaitForNextFrame{};
    while (self->_running) {
        if (!self->_iEnumerator || !self->_iEnumerator.Resume()) {
            if (self->_iEnumerator) {
                if (auto error = self->_iEnumerator.TakeError()) {
                    try {
                        std::rethrow_exception(error);
                    } catch (const std::exception& ex) {
                        engine::Log::Exception("Coroutine " + self->Key + " failed: " + ex.what());
                    } catch (...) {
                        engine::Log::Exception("Coroutine " + self->Key + " failed");
                    }
                }
            }
            // A failed routine ends like a completed one: the error is logged and, unless Stop was
            // called, isStopped is false.
            self->_running = false;
            break;
        }
        co_yield self->_iEnumerator.TakeInstruction();
    }
    if (self->Callback) self->Callback(self->_stopped);
    self->Finished.Raise(self.get(), self->_stopped);
}

}  // namespace KestroCoroutine
