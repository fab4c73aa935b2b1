#pragma once
// Connectivity as the device reports it, read once a second of real time. On the desktop a network
// interface other than loopback being up counts as reachable over a local-area network; no server is
// contacted, and the interfaces are read on a thread of their own, never on the frame thread. --offline
// replaces the probe with one that always reports no reachability.
#include <functional>

#include "engine/core/event.h"
#include "framework/utils/kes_log.h"

namespace KestroUtils {

/// The device's reachability kinds.
enum class NetworkReachability : int {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

class InternetConnectionController {
public:
    using Probe = std::function<NetworkReachability()>;

    static engine::Event<bool>& StatusChanged();
    /// Raised with the HasConnection value from before the change when the reachability kind changes.
    static engine::Event<bool>& ConnectionSourceChanged();
    static KestroLog::KesLog& Log();

    /// Does nothing after the first call; the first reads reachability and starts the once-a-second watcher.
    static void Initialize();
    /// Runs the action now when connected, else once on the first StatusChanged(true).
    static void DoAfterConnectionAvailable(std::function<void()> action);

    static bool HasConnection();
    static void SetHasConnection(bool value);
    static void SetInternetReachability(NetworkReachability value);

    /// Where reachability is read from; the default looks at the network interfaces.
    static void SetProbe(Probe probe);
    /// A probe that always says not reachable (--offline).
    static void ForceOffline();
    /// The desktop's own answer: a non-loopback interface that is up and running.
    static NetworkReachability ReadInterfaces();

    /// Forgets everything, including the probe; the next Initialize starts over (a new runtime).
    static void Reset();
};

}  // namespace KestroUtils
