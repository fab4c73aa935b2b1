#include "server/connection_guard.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <strings.h>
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

void SetBlocking(int fd, bool on) {
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, on ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

// A request body up to this size is waited for here too; a larger one streams in on the worker, which
// checks its path's limit as it comes.
constexpr size_t kWaitedBody = 32 * 1024;
// Past this the head is no request head; the worker refuses it (and reads no further).
constexpr size_t kWaitedHead = 16 * 1024 + 1;

// Whether `received` holds a whole request head and, when it announces a short body, the body.
bool RequestArrived(const std::string& received) {
    size_t end = received.find("\r\n\r\n");
    if (end == std::string::npos) return received.size() >= kWaitedHead;
    std::string_view head(received.data(), end);
    size_t at = 0;
    while ((at = head.find('\n', at)) != std::string_view::npos) {
        ++at;
        constexpr std::string_view kName = "content-length:";
        if (head.size() - at < kName.size() ||
            ::strncasecmp(head.data() + at, kName.data(), kName.size()) != 0)
            continue;
        size_t length = std::strtoull(std::string(head.substr(at + kName.size(), 20)).c_str(), nullptr, 10);
        return length > kWaitedBody || received.size() >= end + 4 + length;
    }
    return true;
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
    SSL* ssl;
    std::string received;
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

ConnectionGuard::ConnectionGuard(int listenSocket, SSL_CTX* tls, ConnectionLimits limits, Serve serve,
                                 std::function<void(std::string_view)> note)
    : listen_(listenSocket), tls_(tls), limits_(limits), serve_(std::move(serve)), note_(std::move(note)) {}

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
    for (Waiting& w : waiting_) Drop(w);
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
        auto next = now + std::chrono::milliseconds(200);  // deadlines and paces are checked at this pace
        fds.assign({{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}});
        for (const Waiting& w : waiting_) {
            fds.push_back({w.fd, static_cast<short>(w.wantsWrite ? POLLOUT : POLLIN), 0});
            next = std::min(next, w.deadline);
        }
        int timeout = static_cast<int>(std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
        if (fds[0].revents) return;
        now = Clock::now();

        // Connections whose request has arrived go to the workers; the others take their next step here,
        // or are closed when they fail, miss a deadline or fall behind the least pace.
        std::vector<Waiting> still;
        for (size_t i = 0; i < waiting_.size(); ++i) {
            Waiting& w = waiting_[i];
            Step step = fds[i + 2].revents ? Advance(w, now) : Step::Waits;
            if (step == Step::Ready) {
                Admit(std::move(w));
                continue;
            }
            if (step == Step::Waits && w.deadline > now) {
                still.push_back(std::move(w));
                continue;
            }
            Drop(w);
        }
        waiting_ = std::move(still);
        if (fds[1].revents) AcceptAll(now);
        CutOverdue(now);
    }
}

ConnectionGuard::Step ConnectionGuard::Advance(Waiting& w, Clock::time_point now) {
    if (limits_.proxyProtocol && !w.proxied) {
        // The balancer sends its header in one piece, first: once bytes have come, it is whole or absent.
        std::optional<std::string> client = TakeProxyHeader(w.fd, w.address);
        if (!client) {
            note_(
                fmt::format("closed a connection from {} that did not start with a PROXY header", w.address));
            return Step::Failed;
        }
        w.address = std::move(*client);
        w.proxied = true;
    }
    if (!w.ssl) {
        w.ssl = SSL_new(tls_);
        if (!w.ssl || SSL_set_fd(w.ssl, w.fd) != 1) return Step::Failed;
        SSL_set_accept_state(w.ssl);
    }
    auto wants = [&](int result) {
        int error = SSL_get_error(w.ssl, result);
        w.wantsWrite = error == SSL_ERROR_WANT_WRITE;
        return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? Step::Waits : Step::Failed;
    };
    Step step = Step::Waits;
    if (!w.handshaken) {
        int result = SSL_do_handshake(w.ssl);
        if (result == 1)
            w.handshaken = true;
        else
            step = wants(result);
    }
    while (w.handshaken && step == Step::Waits) {
        char buffer[16384];
        int n = SSL_read(w.ssl, buffer, sizeof buffer);
        if (n <= 0) {
            step = wants(n);
            break;
        }
        w.received.append(buffer, static_cast<size_t>(n));
        if (RequestArrived(w.received)) step = Step::Ready;
    }
    // Pace: the bytes that came since the first one, against the time they took (a second's grace).
    uint64_t bytes = BIO_number_read(SSL_get_rbio(w.ssl));
    if (bytes > 0 && !w.sentBytes) {
        // From its first bytes on, a connection counts against its address (silent ones cost no more
        // than a waiting place, and are the first to give theirs up).
        if (!CountAddress(w.address)) return Step::Failed;
        w.sentBytes = true;
        w.accepted = now;
        w.deadline = now + limits_.requestDeadline;
    }
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(now - w.accepted).count();
    if (step == Step::Waits && took > 1000 &&
        bytes * 1000 < static_cast<uint64_t>(limits_.minBytesPerSecond) * static_cast<uint64_t>(took - 1000))
        return Step::Failed;
    return step;
}

bool ConnectionGuard::CountAddress(const std::string& address) {
    std::unique_lock lock(mutex_);
    int& count = perAddress_[address];
    if (count < limits_.perAddress) {
        ++count;
        return true;
    }
    int64_t refused = ++refusedSinceNote_;
    lock.unlock();
    // One line per burst rather than per connection, so a flood cannot flood the log too.
    if ((refused & (refused - 1)) == 0)
        note_(fmt::format("refused a connection from {}: it already has {} open ({} refused so far)", address,
                          limits_.perAddress, refused));
    return false;
}

void ConnectionGuard::Drop(Waiting& w) {
    if (w.ssl) SSL_free(w.ssl);
    w.ssl = nullptr;
    ::close(w.fd);
    if (!w.sentBytes) return;
    std::lock_guard lock(mutex_);
    if (--perAddress_[w.address] <= 0) perAddress_.erase(w.address);
}

void ConnectionGuard::AcceptAll(Clock::time_point now) {
    for (;;) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        int fd =
            ::accept4(listen_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // EAGAIN, or out of descriptors: try again on the next round
        }
        Waiting w;
        w.fd = fd;
        w.address = PeerAddress(peer);
        w.accepted = now;
        w.deadline = now + limits_.firstByteDeadline;
        if (static_cast<int>(waiting_.size()) >= limits_.waiting) {
            // Room is made by a connection that has sent nothing yet, the oldest first; one that has sent
            // bytes is further along than the newcomer, which goes instead when there is no such one.
            auto silent =
                std::find_if(waiting_.begin(), waiting_.end(), [](const Waiting& x) { return !x.sentBytes; });
            if (silent == waiting_.end()) {
                Drop(w);
                continue;
            }
            Drop(*silent);
            waiting_.erase(silent);
        }
        waiting_.push_back(std::move(w));
    }
}

void ConnectionGuard::Admit(Waiting w) {
    SetBlocking(w.fd, true);
    SetIoTimeouts(w.fd, limits_.ioTimeout);
    SendAtOnce(w.fd);
    std::unique_lock lock(mutex_);
    auto live = std::make_shared<Live>();
    live->fd = w.fd;
    live->ssl = w.ssl;
    live->received = std::move(w.received);
    live->watch = ::dup(w.fd);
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
            SSL_free(live->ssl);
            ::close(live->fd);
        } else {
            tCurrent = live.get();
            serve_(live->fd, live->ssl, std::move(live->received), live->address);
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
