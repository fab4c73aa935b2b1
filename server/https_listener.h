#pragma once
// cpp-httplib's HTTPS server with our own accept loop in front (ConnectionGuard): the library's loop
// hands every accepted socket to a fixed pool at once, where the TLS handshake and a slowly sent request
// hold a worker for as long as the client likes.
#include <httplib.h>

#include <memory>

#include "server/connection_guard.h"

namespace gmserver {

class HttpsListener : public httplib::SSLServer {
public:
    using SSLServer::SSLServer;
    ~HttpsListener() override;

    /// Serves the bound port (bind_to_port / bind_to_any_port first) on background threads.
    void Serve(const ConnectionLimits& limits, std::function<void(std::string_view)> note);
    /// Stops accepting, ends open connections and waits for them. Safe to call more than once.
    void StopServing();

private:
    std::unique_ptr<ConnectionGuard> guard_;
};

}  // namespace gmserver
