#pragma once
// Accepts the server's connections and decides which of them get a worker, so that slow or idle clients
// cannot take every worker:
// - an accepted connection waits here, without a worker, until its first bytes arrive; one that stays
//   silent past its deadline is closed, and when too many wait the oldest goes first;
// - one client address is served on a bounded number of connections at once; more are closed;
// - a connection being served has a deadline for its TLS handshake and whole request (and again for each
//   later request on it); past it the connection is cut, however slowly it keeps sending.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace gmserver {

struct ConnectionLimits {
    /// Connections served at once.
    int workers = 64;
    /// Connections of one client address served at once.
    int perAddress = 16;
    /// Accepted connections that have not sent anything yet.
    int waiting = 512;
    /// How long a new connection may stay silent.
    std::chrono::milliseconds firstByteDeadline{5000};
    /// How long the handshake and a whole request may take (counted again after each answer).
    std::chrono::milliseconds requestDeadline{10000};
    /// A single read or write may wait this long.
    std::chrono::seconds ioTimeout{5};
    /// Every connection comes from a load balancer and starts with a PROXY protocol header, whose client
    /// address is the one the per-address cap counts. A connection without one is closed.
    bool proxyProtocol = false;
};

class ConnectionGuard {
public:
    /// `serve` handles one connection on a worker thread and closes its socket. `note` hears refusals.
    ConnectionGuard(int listenSocket, ConnectionLimits limits, std::function<void(int)> serve,
                    std::function<void(std::string_view)> note);
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    void Start();
    /// Accepts nothing more, cuts the connections being served and waits for the workers. Call after the
    /// server stopped reading further requests on open connections. Safe to call more than once.
    void Stop();

    /// On a worker: the current connection's request was answered; the next one gets a fresh deadline.
    static void RequestAnswered();
    /// On a worker: end the current connection once its answer is out (its request was not read to the
    /// end, so what follows on it is no request).
    static void CloseAfterAnswer();

    /// One connection being served (internal).
    struct Live;

private:
    struct Waiting {
        int fd;
        std::string address;
        std::chrono::steady_clock::time_point deadline;
    };

    void AcceptLoop();
    void AcceptAll(std::chrono::steady_clock::time_point now);
    void Admit(Waiting waiting);
    void CutOverdue(std::chrono::steady_clock::time_point now);
    void Work();

    int listen_;
    ConnectionLimits limits_;
    std::function<void(int)> serve_;
    std::function<void(std::string_view)> note_;
    int wake_[2] = {-1, -1};
    std::thread acceptor_;
    std::vector<std::thread> workers_;
    std::vector<Waiting> waiting_;  // accept thread only

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<Live>> queue_;
    std::vector<std::shared_ptr<Live>> live_;
    std::map<std::string, int> perAddress_;
    bool closed_ = false;
    int64_t refusedSinceNote_ = 0;
};

}  // namespace gmserver
