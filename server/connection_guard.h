#pragma once
// Accepts the server's connections and decides which of them get a worker, so that slow or idle clients
// cannot take every worker:
// - an accepted connection waits here, without a worker, through its TLS handshake (run here, without
//   blocking) until the head of its first request (and a short body) has arrived: a worker only ever
//   waits for a client that has already sent a request;
// - a waiting connection must keep up a least pace (bytes a second) and meet its deadlines; one that stays
//   silent past its first-byte deadline is closed; when too many wait, a silent one makes room, never one
//   that has sent bytes;
// - one client address has a bounded number of connections at once that have sent bytes, waiting or
//   served; more are closed;
// - a connection being served has a deadline for each request (counted again after each answer); past it
//   the connection is cut, however slowly it keeps sending.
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

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace gmserver {

struct ConnectionLimits {
    /// Connections served at once.
    int workers = 64;
    /// Connections of one client address served at once.
    int perAddress = 16;
    /// Accepted connections not yet given to a worker (in their handshake, or sending their first request).
    int waiting = 2048;
    /// The least pace of a connection in its handshake and first request, after its first second.
    int minBytesPerSecond = 256;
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
    /// `serve` handles one connection on a worker thread: the socket, its TLS session (handshake done), what
    /// was already read of its first request and the client's address (the PROXY header's, behind a
    /// balancer); it frees the session and closes the socket. `note` hears refusals.
    using Serve = std::function<void(int fd, SSL* ssl, std::string received, const std::string& address)>;
    ConnectionGuard(int listenSocket, SSL_CTX* tls, ConnectionLimits limits, Serve serve,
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
        std::chrono::steady_clock::time_point accepted;
        std::chrono::steady_clock::time_point deadline;
        SSL* ssl = nullptr;
        bool handshaken = false;
        bool wantsWrite = false;
        bool sentBytes = false;
        bool proxied = false;  // its PROXY header taken, when the balancer sends one
        std::string received;  // of the first request, decrypted
    };
    enum class Step { Waits, Ready, Failed };

    void AcceptLoop();
    void AcceptAll(std::chrono::steady_clock::time_point now);
    Step Advance(Waiting& w, std::chrono::steady_clock::time_point now);
    void Drop(Waiting& w);
    /// Counts one more connection of the address, or notes the refusal when it has its share.
    bool CountAddress(const std::string& address);
    void Admit(Waiting waiting);
    void CutOverdue(std::chrono::steady_clock::time_point now);
    void Work();

    int listen_;
    SSL_CTX* tls_;
    ConnectionLimits limits_;
    Serve serve_;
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
