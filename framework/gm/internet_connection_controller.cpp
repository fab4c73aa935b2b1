#include "framework/gm/internet_connection_controller.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <memory>

#include "framework/routines/coroutine_controller.h"

namespace KestroUtils {

namespace {

struct State {
    bool hasConnection = false;
    NetworkReachability internetReachability = NetworkReachability::NotReachable;
    bool isInitialized = false;
    InternetConnectionController::Probe probe;
};

State& S() {
    static State state;
    return state;
}

NetworkReachability Read() {
    return S().probe ? S().probe() : InternetConnectionController::ReadInterfaces();
}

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
    S().isInitialized = true;
    SetInternetReachability(Read());
    KestroCoroutine::CoroutineController::StartCoroutine(WatchRoutine());
}

void InternetConnectionController::DoAfterConnectionAvailable(std::function<void()> action) {
    if (HasConnection()) {
        action();
        return;
    }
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
    S() = State{};
    StatusChanged().Clear();
    ConnectionSourceChanged().Clear();
}

}  // namespace KestroUtils
