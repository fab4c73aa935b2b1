#include "server/https_listener.h"

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace gmserver {

namespace {

// The library keeps the function that runs TLS and HTTP on one accepted socket private (it calls it
// only from its own accept loop). An explicit instantiation may name a private member, which gives us
// a pointer to it; the call below still goes through the library's own code.
using ProcessSocket = bool (httplib::SSLServer::*)(socket_t);
struct ProcessSocketTag {
    friend ProcessSocket Member(ProcessSocketTag);
};
template <ProcessSocket Pointer>
struct ProcessSocketAccess {
    friend ProcessSocket Member(ProcessSocketTag) { return Pointer; }
};
template struct ProcessSocketAccess<&httplib::SSLServer::process_and_close_socket>;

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
        svr_sock_, limits, [this](int fd) { (this->*Member(ProcessSocketTag{}))(fd); }, std::move(note));
    guard_->Start();
}

void HttpsListener::StopServing() {
    // An invalid listening socket is what ends the library's keep-alive loop on open connections.
    socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
    if (guard_) guard_->Stop();
    if (sock != INVALID_SOCKET) ::close(sock);
}

}  // namespace gmserver
