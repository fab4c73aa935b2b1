#pragma once
// cpp-httplib's HTTPS server with our own accept loop in front (ConnectionGuard): the library's loop
// hands every accepted socket to a fixed pool at once, where the TLS handshake and a slowly sent request
// hold a worker for as long as the client likes. Here the guard runs the handshake and waits for the
// first request; a worker then runs the library's request handling over the TLS session, request after
// request, taking pipelined ones that already arrived in order, and refusing a request head past its
// bounds with 431 before it is parsed.
#include <httplib.h>

#include <memory>
#include <string>

#include "server/connection_guard.h"

namespace gmserver {

class HttpsListener : public httplib::SSLServer {
public:
    using SSLServer::SSLServer;
    ~HttpsListener() override;

    /// The most bytes and lines of one request's head (request line and header fields).
    static constexpr size_t kMaxHeadBytes = 16 * 1024;
    static constexpr size_t kMaxHeadLines = 100;

    /// The JSON body of the 431 answer to a request head past its bounds.
    void SetHeadRefusal(std::string body) { headRefusal_ = std::move(body); }
    /// Serves the bound port (bind_to_port / bind_to_any_port first) on background threads.
    void Serve(const ConnectionLimits& limits, std::function<void(std::string_view)> note);
    /// Stops accepting, ends open connections and waits for them. Safe to call more than once.
    void StopServing();

private:
    void ServeConnection(int fd, SSL* ssl, std::string received, const std::string& address);

    std::unique_ptr<ConnectionGuard> guard_;
    std::string headRefusal_ = "{}";
};

}  // namespace gmserver
