#pragma once
// A connection as a load balancer makes it to a gm-server started with --proxy-protocol: a PROXY protocol
// v2 header naming the client first, then TLS.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <fmt/format.h>

namespace gmserver::testing {

/// The PROXY v2 header of a TCP connection from `client` (IPv4) to 127.0.0.1.
inline std::string ProxyV4(const char* client) {
    std::string header("\r\n\r\n\0\r\nQUIT\n\x21\x11\x00\x0C", 16);
    in_addr source{}, target{};
    ::inet_pton(AF_INET, client, &source);
    ::inet_pton(AF_INET, "127.0.0.1", &target);
    header.append(reinterpret_cast<const char*>(&source), 4)
        .append(reinterpret_cast<const char*>(&target), 4);
    return header.append("\x30\x39\x20\xFB", 4);  // ports 12345 and 8443
}

/// A connection as the balancer makes it: the PROXY header first, then whatever the client sends.
class BalancedConnection {
public:
    BalancedConnection(int port, const std::string& header) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        timeval tv{3, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0)
            ::send(fd_, header.data(), header.size(), MSG_NOSIGNAL);
    }
    ~BalancedConnection() {
        if (ssl_) SSL_free(ssl_);
        if (context_) SSL_CTX_free(context_);
        ::close(fd_);
    }
    BalancedConnection(const BalancedConnection&) = delete;
    BalancedConnection& operator=(const BalancedConnection&) = delete;

    /// The status line of a form POST over TLS on this connection (verified against `caFile`), or empty.
    std::string Post(const std::string& caFile, const std::string& path, const std::string& body) {
        std::string answer = Send(caFile, fmt::format("POST {} HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                      "Content-Type: application/x-www-form-urlencoded\r\n"
                                                      "Content-Length: {}\r\nConnection: close\r\n\r\n{}",
                                                      path, body.size(), body));
        return answer.substr(0, answer.find("\r\n"));
    }

    /// The whole answer to a request sent over TLS on this connection (verified against `caFile`), or
    /// empty. The request should ask to close the connection.
    std::string Send(const std::string& caFile, const std::string& request) {
        context_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr);
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
        ssl_ = SSL_new(context_);
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), "127.0.0.1");
        SSL_set_fd(ssl_, fd_);
        if (SSL_connect(ssl_) != 1) return {};
        if (SSL_write(ssl_, request.data(), static_cast<int>(request.size())) <= 0) return {};
        std::string answer;
        char buffer[4096];
        for (int n; (n = SSL_read(ssl_, buffer, sizeof buffer)) > 0;)
            answer.append(buffer, static_cast<size_t>(n));
        return answer;
    }

    /// Whether the server ended the connection without a word (a reset, when it left bytes unread).
    bool Closed() {
        char byte;
        ssize_t n = ::recv(fd_, &byte, 1, 0);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    int fd_ = -1;
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
};

}  // namespace gmserver::testing
