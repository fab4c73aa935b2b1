#include "server/https_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

namespace gmserver {

namespace {

bool Ready(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & events) != 0;
}

void Address(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                  : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    char text[INET6_ADDRSTRLEN] = "";
    port = 0;
    if (rc == 0 && address.ss_family == AF_INET) {
        auto& in = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (rc == 0 && address.ss_family == AF_INET6) {
        auto& in = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &in.sin6_addr, text, sizeof text);
        port = ntohs(in.sin6_port);
    }
    ip = text;
}

// One connection's TLS session as the library's stream: what the guard already read comes first. The
// library reads a request head a byte at a time, so the head's size and lines are counted as they come
// and a head past its bounds is answered with 431 and ends the connection before the library keeps it.
class TlsStream : public httplib::Stream {
public:
    TlsStream(int fd, SSL* ssl, std::string received, std::string client, int timeoutMs,
              const std::string& refusal)
        : fd_(fd),
          ssl_(ssl),
          received_(std::move(received)),
          client_(std::move(client)),
          timeoutMs_(timeoutMs),
          refusal_(refusal) {}

    bool is_readable() const override { return Buffered() || Ready(fd_, POLLIN, timeoutMs_); }
    bool is_writable() const override { return Ready(fd_, POLLOUT, timeoutMs_); }
    ssize_t read(char* ptr, size_t size) override {
        if (refused_) return -1;
        size_t n;
        if (offset_ < received_.size()) {
            n = std::min(size, received_.size() - offset_);
            std::memcpy(ptr, received_.data() + offset_, n);
            offset_ += n;
        } else {
            int got = SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
            if (got <= 0) return -1;
            n = static_cast<size_t>(got);
        }
        return CountHead(ptr, n) ? static_cast<ssize_t>(n) : -1;
    }
    ssize_t write(const char* ptr, size_t size) override {
        int n = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
        return n > 0 ? n : -1;
    }
    // The client as the guard saw it, so a request's remote address is the player's behind a balancer too.
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        Address(fd_, true, ip, port);
        if (!client_.empty()) ip = client_;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

    bool Buffered() const { return offset_ < received_.size() || SSL_pending(ssl_) > 0; }
    void NextRequest() {
        inHead_ = true;
        headBytes_ = headLines_ = 0;
        tail_ = 0;
    }
    bool Refused() const { return refused_; }

private:
    bool CountHead(const char* data, size_t n) {
        for (size_t i = 0; i < n && inHead_; ++i) {
            ++headBytes_;
            tail_ = (tail_ << 8) | static_cast<unsigned char>(data[i]);
            if (data[i] == '\n') ++headLines_;
            if ((tail_ & 0xffffffffu) == 0x0d0a0d0au) inHead_ = false;
        }
        if (!inHead_ ||
            (headBytes_ <= HttpsListener::kMaxHeadBytes && headLines_ <= HttpsListener::kMaxHeadLines))
            return true;
        refused_ = true;
        std::string answer = fmt::format(
            "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: application/json\r\n"
            "Content-Length: {}\r\nConnection: close\r\n\r\n{}",
            refusal_.size(), refusal_);
        SSL_write(ssl_, answer.data(), static_cast<int>(answer.size()));
        return false;
    }

    int fd_;
    SSL* ssl_;
    std::string received_;
    std::string client_;
    size_t offset_ = 0;
    int timeoutMs_;
    const std::string& refusal_;
    bool inHead_ = true;
    bool refused_ = false;
    size_t headBytes_ = 0, headLines_ = 0;
    uint64_t tail_ = 0;
};

}  // namespace

HttpsListener::~HttpsListener() {
    StopServing();
}

void HttpsListener::Serve(const ConnectionLimits& limits, std::function<void(std::string_view)> note) {
    if (guard_) throw std::logic_error("HttpsListener::Serve called twice");
    if (svr_sock_ == INVALID_SOCKET) throw std::logic_error("HttpsListener::Serve before binding a port");
    // The library listens with a backlog of 5, so a burst of connections would wait out SYN retries
    // before the accept loop even sees them; listening again only changes the backlog.
    ::listen(svr_sock_, SOMAXCONN);
    guard_ = std::make_unique<ConnectionGuard>(
        svr_sock_, ssl_context(), limits,
        [this](int fd, SSL* ssl, std::string received, const std::string& address) {
            ServeConnection(fd, ssl, std::move(received), address);
        },
        std::move(note));
    guard_->Start();
}

void HttpsListener::ServeConnection(int fd, SSL* ssl, std::string received, const std::string& address) {
    bool clean = false;
    {
        TlsStream stream(fd, ssl, std::move(received), address, static_cast<int>(read_timeout_sec_ * 1000),
                         headRefusal_);
        for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
            // The next request may already be here, read ahead inside the TLS session with the last one.
            if (!stream.Buffered() && !Ready(fd, POLLIN, static_cast<int>(keep_alive_timeout_sec_ * 1000))) {
                clean = true;
                break;
            }
            stream.NextRequest();
            bool closed = false;
            bool ok =
                process_request(stream, left == 1, closed, [ssl](httplib::Request& req) { req.ssl = ssl; });
            if (!ok || closed) {
                clean = ok;
                break;
            }
        }
    }
    if (clean) SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);  // the guard's second descriptor keeps the socket until it has drained it
}

void HttpsListener::StopServing() {
    // An invalid listening socket is what ends the keep-alive loop on open connections.
    socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
    if (guard_) guard_->Stop();
    if (sock != INVALID_SOCKET) ::close(sock);
}

}  // namespace gmserver
