#include "app/stop_signals.h"

#include <csignal>

#include "engine/core/process_state.h"

namespace app {

namespace {

volatile std::sig_atomic_t gSignal = 0;

void OnStopSignal(int signal) {
    gSignal = signal;
}

void Reset() {
    gSignal = 0;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

const bool kRegistered = engine::ProcessState::Register(&Reset);

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // The handler is a one-shot: a second Ctrl-C kills a run that does not stop.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() {
    return gSignal;
}

}  // namespace app
