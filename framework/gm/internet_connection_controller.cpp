/*
 * Polls the device's reachability and turns changes into events, so callers can wait for a
 * connection instead of asking for it. Initialize takes one reading and then starts two
 * once-a-second loops: a thread that reads the interfaces and a coroutine that hands the latest
 * answer to SetInternetReachability. That setter raises ConnectionSourceChanged and, through
 * SetHasConnection, StatusChanged. A probe, when set, takes the place of the interfaces. The
 * current values live in one static State that Reset replaces as a whole.
 */
#include "framework/gm/internet_connection_controller.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/process_state.h"
#include "framework/routines/coroutine_controller.h"

namespace KestroUtils {

namespace {

// Reads the interfaces once a second on a thread of its own (getifaddrs costs tens of microseconds);
// the frame thread only loads the last answer.
class InterfaceWatcher {
public:
    // last_ already holds the caller's reading when the thread starts, so Last() has an answer
    // during the first second.
    explicit InterfaceWatcher(NetworkReachability first) : last_(static_cast<int>(first)) {
        thread_ = std::jthread([this](std::stop_token stop) {
            std::unique_lock lock(mutex_);
            // The predicate is constantly false, so the wait returns false after a timeout and
            // after a stop request alike; the check inside the loop is what ends the thread. A
            // stop request wakes the wait early, so destruction need not sit out the second.
            while (!wake_.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; })) {
                if (stop.stop_requested()) break;
                // The mutex serves the wait alone; last_ is atomic and needs no lock.
                lock.unlock();
                last_.store(static_cast<int>(InternetConnectionController::ReadInterfaces()));
                lock.lock();
            }
        });
    }
    NetworkReachability Last() const { return static_cast<NetworkReachability>(last_.load()); }

private:
    std::atomic<int> last_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;  // last: stopped and joined before the rest goes
};

struct State {
    bool hasConnection = false;
    NetworkReachability internetReachability = NetworkReachability::NotReachable;
    bool isInitialized = false;
    InternetConnectionController::Probe probe;
    std::unique_ptr<InterfaceWatcher> watcher;
};

State& S() {
    static State state;
    return state;
}
const bool kRegistered = engine::ProcessState::Register(&InternetConnectionController::Reset);

// A probe wins even when the watcher already runs, so one set after Initialize takes effect at the
// next poll.
NetworkReachability Read() {
    if (S().probe) return S().probe();
    if (S().watcher) return S().watcher->Last();
    return InternetConnectionController::ReadInterfaces();
}

// The thread's second and this one add up: a change can take about two seconds to reach the
// events.
engine::Routine WatchRoutine() {
    for (;;) {
        InternetConnectionController::SetInternetReachability(Read());
        co_yield engine::WaitForSecondsRealtime{1.0f};
    }
}

}  // namespace

engine::Event<bool>& InternetConnectionController::StatusChanged() {
    static engine::Event<bool> event;
    return event;
}

engine::Event<bool>& InternetConnectionController::ConnectionSourceChanged() {
    static engine::Event<bool> event;
    return event;
}

KestroLog::KesLog& InternetConnectionController::Log() {
    static KestroLog::KesLog log("InternetConnectionController", KestroLog::DebugLevels::Info);
    return log;
}

void InternetConnectionController::Initialize() {
    if (S().isInitialized) return;
    // Set before the first reading, because that can raise events and a handler calling Initialize
    // again must return at once.
    S().isInitialized = true;
    SetInternetReachability(Read());
    if (!S().probe) S().watcher = std::make_unique<InterfaceWatcher>(S().internetReachability);
    KestroCoroutine::CoroutineController::StartCoroutine(WatchRoutine());
}

void InternetConnectionController::DoAfterConnectionAvailable(std::function<void()> action) {
    if (HasConnection()) {
        action();
        return;
    }
    // The handler needs its own token to unsubscribe, but Add returns it only after the handler is
    // built; the shared slot is filled in afterwards.
    auto token = std::make_shared<engine::EventToken>();
    *token = StatusChanged().Add([token, action = std::move(action)](bool hasConnection) {
        if (!hasConnection) return;
        StatusChanged().Remove(*token);
        action();
    });
}

bool InternetConnectionController::HasConnection() {
    return S().hasConnection;
}

void InternetConnectionController::SetHasConnection(bool value) {
    if (S().hasConnection == value) return;
    S().hasConnection = value;
    StatusChanged().Raise(value);
}

void InternetConnectionController::SetInternetReachability(NetworkReachability value) {
    if (S().internetReachability == value) return;
    S().internetReachability = value;
    // Raised before SetHasConnection so that handlers get the old value: going from NotReachable
    // to a local network passes false here, then StatusChanged passes true.
    ConnectionSourceChanged().Raise(S().hasConnection);
    SetHasConnection(value != NetworkReachability::NotReachable);
}

void InternetConnectionController::SetProbe(Probe probe) {
    S().probe = std::move(probe);
}

void InternetConnectionController::ForceOffline() {
    SetProbe([] { return NetworkReachability::NotReachable; });
}

NetworkReachability InternetConnectionController::ReadInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool up = false;
    for (ifaddrs* it = list; it && !up; it = it->ifa_next) {
        unsigned flags = it->ifa_flags;
        up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

void InternetConnectionController::Reset() {
    // Dropping the old watcher stops and joins its thread.
    S() = State{};
    StatusChanged().Clear();
    ConnectionSourceChanged().Clear();
}

}  // namespace KestroUtils
