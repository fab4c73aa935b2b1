#include "server/connection_guard.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <fmt/format.h>

#include "server/proxy_header.h"

namespace gmserver {

namespace {

using Clock = std::chrono::steady_clock;

int64_t ToMs(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::string PeerAddress(const sockaddr_storage& peer) {
    char text[INET6_ADDRSTRLEN] = "?";
    if (peer.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text, sizeof text);
    else if (peer.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, text, sizeof text);
    return text;
}

// Closing a socket with unread input sends a reset, which can destroy the answer still on its way to the
// client. So the rest of a refused request is read and dropped first, for a short while at most.
void DropUnreadInput(int fd) {
    auto until = Clock::now() + std::chrono::milliseconds(500);
    size_t dropped = 0;
    char buffer[16384];
    while (dropped < 4 * 1024 * 1024) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) return;
        dropped += static_cast<size_t>(n);
    }
}

void SetIoTimeouts(int fd, std::chrono::seconds timeout) {
    timeval tv{static_cast<time_t>(timeout.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// An answer goes out in two writes (head, then body); with Nagle's algorithm on, the body waits for the
// client's delayed acknowledgement of the head, some 40 ms on every request.
void SendAtOnce(int fd) {
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

struct ConnectionGuard::Live {
    int fd;
    // A second descriptor of the same socket: the server closes `fd` when it is done, and the number may
    // be reused at once by any other socket or file of the process, so cutting goes through this one,
    // which only the guard closes.
    int watch;
    std::string address;
    std::atomic<int64_t> deadlineMs;
    bool cut = false;                // under the guard's mutex
    bool closeAfterAnswer = false;   // its worker only
    bool answeredAndEnding = false;  // its worker only
};

namespace {
thread_local ConnectionGuard::Live* tCurrent = nullptr;
thread_local std::chrono::milliseconds tRequestDeadline{0};
}  // namespace

ConnectionGuard::ConnectionGuard(int listenSocket, ConnectionLimits limits, std::function<void(int)> serve,
                                 std::function<void(std::string_view)> note)
    : listen_(listenSocket), limits_(limits), serve_(std::move(serve)), note_(std::move(note)) {}

ConnectionGuard::~ConnectionGuard() {
    Stop();
}

void ConnectionGuard::Start() {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create a pipe");
    int flags = ::fcntl(listen_, F_GETFL);
    ::fcntl(listen_, F_SETFL, flags | O_NONBLOCK);
    for (int i = 0; i < limits_.workers; ++i) workers_.emplace_back([this] { Work(); });
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

void ConnectionGuard::Stop() {
    if (acceptor_.joinable()) {
        char byte = 1;
        [[maybe_unused]] auto written = ::write(wake_[1], &byte, 1);
        acceptor_.join();
    }
    for (Waiting& w : waiting_) ::close(w.fd);
    waiting_.clear();
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        for (auto& live : live_)
            if (!live->cut) ::shutdown(live->watch, SHUT_RDWR);
    }
    ready_.notify_all();
    for (auto& worker : workers_) worker.join();
    workers_.clear();
    for (int& fd : wake_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void ConnectionGuard::RequestAnswered() {
    if (!tCurrent) return;
    if (tCurrent->closeAfterAnswer) {
        // The answer is already queued in the kernel and goes out before the end of the stream; reading
        // stays open so that the rest of the refused request can be dropped before the socket closes.
        ::shutdown(tCurrent->watch, SHUT_WR);
        tCurrent->answeredAndEnding = true;
        return;
    }
    tCurrent->deadlineMs = ToMs(Clock::now() + tRequestDeadline);
}

void ConnectionGuard::CloseAfterAnswer() {
    if (tCurrent) tCurrent->closeAfterAnswer = true;
}

void ConnectionGuard::AcceptLoop() {
    std::vector<pollfd> fds;
    for (;;) {
        auto now = Clock::now();
        auto next = now + std::chrono::milliseconds(200);  // live deadlines are checked at this pace
        fds.assign({{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}});
        for (const Waiting& w : waiting_) {
            fds.push_back({w.fd, POLLIN, 0});
            next = std::min(next, w.deadline);
        }
        int timeout = static_cast<int>(std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
        if (fds[0].revents) return;
        now = Clock::now();

        // Connections that sent their first bytes (or hung up) go to the workers; silent ones past their
        // deadline are closed.
        std::vector<Waiting> still;
        for (size_t i = 0; i < waiting_.size(); ++i) {
            Waiting& w = waiting_[i];
            if (fds[i + 2].revents)
                Admit(std::move(w));
            else if (w.deadline <= now)
                ::close(w.fd);
            else
                still.push_back(std::move(w));
        }
        waiting_ = std::move(still);
        if (fds[1].revents) AcceptAll(now);
        CutOverdue(now);
    }
}

void ConnectionGuard::AcceptAll(Clock::time_point now) {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        int fd = ::accept4(listen_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // EAGAIN, or out of descriptors: try again on the next round
        }
        if (static_cast<int>(waiting_.size()) >= limits_.waiting) {
            // The newest connection is the likeliest to be a real client still waiting for an answer.
            ::close(waiting_.front().fd);
            waiting_.erase(waiting_.begin());
        }
        waiting_.push_back({fd, PeerAddress(peer), now + limits_.firstByteDeadline});
    }
}

void ConnectionGuard::Admit(Waiting w) {
    if (limits_.proxyProtocol) {
        std::optional<std::string> client = TakeProxyHeader(w.fd, w.address);
        if (!client) {
            ::close(w.fd);
            note_(
                fmt::format("closed a connection from {} that did not start with a PROXY header", w.address));
            return;
        }
        w.address = std::move(*client);
    }
    std::unique_lock lock(mutex_);
    int& count = perAddress_[w.address];
    int watch = count < limits_.perAddress ? ::dup(w.fd) : -1;
    if (watch < 0) {
        if (count == 0) perAddress_.erase(w.address);
        ++refusedSinceNote_;
        int64_t refused = refusedSinceNote_;
        lock.unlock();
        ::close(w.fd);
        // One line per burst rather than per connection, so a flood cannot flood the log too.
        if ((refused & (refused - 1)) == 0)
            note_(fmt::format("refused a connection from {}: it already has {} open ({} refused so far)",
                              w.address, limits_.perAddress, refused));
        return;
    }
    ++count;
    SetIoTimeouts(w.fd, limits_.ioTimeout);
    SendAtOnce(w.fd);
    auto live = std::make_shared<Live>();
    live->fd = w.fd;
    live->watch = watch;
    live->address = std::move(w.address);
    live->deadlineMs = ToMs(Clock::now() + limits_.requestDeadline);
    live_.push_back(live);
    queue_.push_back(std::move(live));
    lock.unlock();
    ready_.notify_one();
}

void ConnectionGuard::CutOverdue(Clock::time_point now) {
    int64_t nowMs = ToMs(now);
    std::lock_guard lock(mutex_);
    for (auto& live : live_) {
        if (live->cut || live->deadlineMs.load() > nowMs) continue;
        // Wakes the worker out of its read; the server then closes the connection as a dead peer.
        ::shutdown(live->watch, SHUT_RDWR);
        live->cut = true;
    }
}

void ConnectionGuard::Work() {
    tRequestDeadline = limits_.requestDeadline;
    for (;;) {
        std::shared_ptr<Live> live;
        bool closed;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return closed_ || !queue_.empty(); });
            if (queue_.empty()) return;
            live = std::move(queue_.front());
            queue_.pop_front();
            closed = closed_;
        }
        if (closed) {
            ::close(live->fd);
        } else {
            tCurrent = live.get();
            serve_(live->fd);
            tCurrent = nullptr;
            if (live->answeredAndEnding) DropUnreadInput(live->watch);
        }
        std::lock_guard lock(mutex_);
        if (--perAddress_[live->address] == 0) perAddress_.erase(live->address);
        ::close(live->watch);
        live_.erase(std::find(live_.begin(), live_.end(), live));
    }
}

}  // namespace gmserver
