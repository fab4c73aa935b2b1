#include "server/gm_server.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <regex>
#include <stdexcept>

#include <fmt/format.h>

#include "server/client_settings.h"
#include "server/dashboard/dashboard_routes.h"
#include "server/dev_game.h"
#include "server/file_store.h"
#include "server/gm_store.h"
#include "server/https_listener.h"
#include "server/limited_body.h"
#include "server/server_return_code.h"
#include "server/tls_identity.h"
#include "server/tracker_api.h"

namespace gmserver {

namespace {

constexpr const char* kHost = "127.0.0.1";

// What the largest legal request of each path needs, URL-encoding included (a value may triple).
constexpr size_t kDefaultBodyLimit = 64 * 1024;
struct BodyLimit {
    std::string_view path;
    size_t bytes;
};
constexpr BodyLimit kBodyLimits[] = {
    {"payment", 256 * 1024},                        // a receipt of up to 64 KB
    {"updatePlayerProgress", 8 * 1024 * 1024},      // up to 10,000 queued records
    {"updateSessionData", 8 * 1024 * 1024},         // up to 10,000 queued session entries
    {"updateSessionDataSuccess", 4 * 1024 * 1024},  // up to 10,000 keys
};
constexpr size_t kLargestBodyLimit = 8 * 1024 * 1024;

size_t BodyLimitOf(std::string_view path) {
    for (const BodyLimit& limit : kBodyLimits)
        if (limit.path == path) return limit.bytes;
    return kDefaultBodyLimit;
}

int64_t SystemNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Send(httplib::Response& res, const TrackerAnswer& answer) {
    res.status = answer.httpStatus;
    res.set_content(answer.body.dump(), "application/json");
}

bool IsFormBody(const httplib::Request& req) {
    std::string type = req.get_header_value("Content-Type");
    std::string_view base = std::string_view(type).substr(0, type.find(';'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    return base == "application/x-www-form-urlencoded";
}

}  // namespace

GmServer::GmServer(GmServerOptions options) : options_(std::move(options)) {}

GmServer::~GmServer() {
    Stop();
}

void GmServer::Note(std::string_view line) const {
    if (options_.log) options_.log(line);
}

std::string GmServer::TrackerUrl() const {
    return fmt::format("https://{}:{}/tracker", kHost, port_);
}

std::string GmServer::AdminUrl() const {
    return fmt::format("https://{}:{}/", kHost, adminPort_);
}

void GmServer::Start() {
    if (http_) throw std::logic_error("GmServer::Start called twice");
    auto note = [this](std::string_view line) { Note(line); };
    EnsureDirectory(options_.dataDir);
    dataDir_ = std::filesystem::absolute(options_.dataDir).lexically_normal();
    LockDataDir();
    RestoreOwnerOnlyModes();

    store_ = std::make_unique<GmStore>(database_.empty() ? (dataDir_ / "gm.sqlite").string() : database_);
    DevGame game = PrepareDevGame(*store_, dataDir_, note);
    gameId_ = game.gameId;
    TlsFiles tls = EnsureTlsIdentity(dataDir_ / "tls", note);

    api_ = std::make_unique<TrackerApi>(*store_, SystemNowMs, note);
    http_ = std::make_unique<HttpsListener>(tls.serverCert.c_str(), tls.serverKey.c_str());
    if (!http_->is_valid()) throw std::runtime_error("the TLS server could not load its certificate and key");
    InstallRoutes();
    http_->SetHeadRefusal(
        TrackerApi::Error(431, kMalformedRequest,
                          fmt::format("the request head is past {} bytes or {} lines",
                                      HttpsListener::kMaxHeadBytes, HttpsListener::kMaxHeadLines))
            .body.dump());

    port_ = options_.port == 0 ? http_->bind_to_any_port(kHost)
                               : (http_->bind_to_port(kHost, options_.port) ? options_.port : -1);
    if (port_ <= 0) throw std::runtime_error(fmt::format("cannot listen on {}:{}", kHost, options_.port));

    ClientSettings settings{TrackerUrl(), game.gameId, game.secretKey, tls.caCert.string()};
    auto existing = ReadClientSettings(ClientSettingsPath());
    if (!existing || existing->url != settings.url || existing->gameId != settings.gameId ||
        existing->secretKey != settings.secretKey || existing->caFile != settings.caFile) {
        WriteClientSettings(ClientSettingsPath(), settings);
    }
    http_->Serve(limits_, note);
    Note(fmt::format("listening on {} (game {}, client settings {})", TrackerUrl(), game.gameId,
                     ClientSettingsPath().string()));
    if (adminOptions_) StartDashboard(tls.serverCert.string(), tls.serverKey.string());
}

void GmServer::StartDashboard(const std::string& cert, const std::string& key) {
    DashboardOptions options;
    options.assets = adminOptions_->assets;
    if (options.assets.empty()) {
        std::error_code error;
        std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        options.assets = self.parent_path() / "dashboard-assets";
    }
    options.nowMs = adminOptions_->clock ? adminOptions_->clock : SystemNowMs;
    options.note = [this](std::string_view line) { Note(line); };
    dashboard_ = std::make_unique<DashboardRoutes>(*store_, gameId_, options);
    admin_ = std::make_unique<HttpsListener>(cert.c_str(), key.c_str());
    if (!admin_->is_valid()) throw std::runtime_error("the dashboard could not load the certificate and key");
    admin_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    admin_->set_read_timeout(limits_.ioTimeout.count(), 0);
    admin_->set_write_timeout(limits_.ioTimeout.count(), 0);
    admin_->set_keep_alive_timeout(1);
    admin_->SetHeadRefusal(R"({"error":"the request head is too large"})");
    dashboard_->Install(*admin_);
    int wanted = adminOptions_->port;
    adminPort_ =
        wanted == 0 ? admin_->bind_to_any_port(kHost) : (admin_->bind_to_port(kHost, wanted) ? wanted : -1);
    if (adminPort_ <= 0) {
        adminPort_ = 0;
        throw std::runtime_error(fmt::format("the dashboard cannot listen on {}:{}", kHost, wanted));
    }
    admin_->Serve(limits_, [this](std::string_view line) { Note(line); });
    Note(fmt::format("dashboard on {} (page files in {})", AdminUrl(), options.assets.string()));
}

void GmServer::Stop() {
    if (admin_) admin_->StopServing();
    if (http_) http_->StopServing();
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

void GmServer::LockDataDir() {
    // A second server on the same folder would rewrite client-gm.json to its own port and share the
    // store; the lock goes with the process, so a killed server never leaves it behind.
    std::filesystem::path file = dataDir_ / "gm-server.lock";
    lockFd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0)
        throw std::runtime_error(fmt::format("cannot open {}: {}", file.string(), std::strerror(errno)));
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        char pid[32] = {};
        [[maybe_unused]] auto n = ::pread(lockFd_, pid, sizeof pid - 1, 0);
        ::close(lockFd_);
        lockFd_ = -1;
        if (error == EWOULDBLOCK)
            throw std::runtime_error(
                fmt::format("the data folder {} is in use by another gm-server (pid {})", dataDir_.string(),
                            std::string_view(pid).substr(0, std::string_view(pid).find('\n'))));
        throw std::runtime_error(fmt::format("cannot lock {}: {}", file.string(), std::strerror(error)));
    }
    std::string text = fmt::format("{}\n", ::getpid());
    if (::ftruncate(lockFd_, 0) != 0 || ::pwrite(lockFd_, text.data(), text.size(), 0) < 0)
        Note(fmt::format("cannot write the process id into {}", file.string()));
}

void GmServer::RestoreOwnerOnlyModes() {
    // Files a restart must not leave readable by others, whoever loosened them.
    struct Secret {
        std::filesystem::path path;
        mode_t mode;
    };
    const Secret secrets[] = {
        {dataDir_, 0700},
        {dataDir_ / "tls", 0700},
        {ClientSettingsPath(), 0600},
        {dataDir_ / "tls" / "ca-key.pem", 0600},
        {dataDir_ / "tls" / "server-key.pem", 0600},
        {dataDir_ / "gm.sqlite", 0600},
        {dataDir_ / "gm.sqlite-wal", 0600},
        {dataDir_ / "gm.sqlite-shm", 0600},
    };
    for (const Secret& secret : secrets) {
        struct stat info {};
        // lstat: a symbolic link in the folder is left as it is rather than followed to somebody's file.
        if (::lstat(secret.path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) continue;
        // A file's mode on a folder (or a device) would lock its owner out; opening it reports it instead.
        if (secret.mode == 0600 && !S_ISREG(info.st_mode)) continue;
        mode_t now = info.st_mode & 07777;
        if ((now & 077) == 0) continue;
        if (::chmod(secret.path.c_str(), secret.mode) != 0)
            throw std::runtime_error(
                fmt::format("{} can be read by others ({:o}) and cannot be restricted: {}",
                            secret.path.string(), now, std::strerror(errno)));
        Note(fmt::format("restored owner-only access to {} (it was {:04o}, now {:04o})", secret.path.string(),
                         now, secret.mode));
    }
}

void GmServer::InstallRoutes() {
    // The library's default adds SO_REUSEPORT, which lets a second server bind the same port and take part
    // of the requests; SO_REUSEADDR alone still allows a quick restart while old connections wind down.
    http_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Each path's own limit is checked as the body streams in (below); this one only spares reading a body
    // whose declared length no path takes.
    http_->set_payload_max_length(kLargestBodyLimit + kDrainLimit);
    http_->set_read_timeout(limits_.ioTimeout.count(), 0);
    http_->set_write_timeout(limits_.ioTimeout.count(), 0);
    // Clients send a request every few seconds at most; an idle connection held longer only delays a stop,
    // which waits for every connection's thread.
    http_->set_keep_alive_timeout(1);
    // Anything but a tracker POST is answered before the library would read its body (it reads the
    // bodies of other methods and paths without a limit when they are chunked).
    http_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        static const std::regex kTracker(R"(/tracker/[A-Za-z]+)");
        // The library would inflate a compressed body whole before any limit sees it, and no client of
        // ours compresses what it sends.
        if (std::string encoding = req.get_header_value("Content-Encoding");
            !encoding.empty() && encoding != "identity") {
            ConnectionGuard::CloseAfterAnswer();
            Send(res, TrackerApi::Error(415, kMalformedRequest, "the body must not be compressed"));
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method == "POST" && std::regex_match(req.path, kTracker))
            return httplib::Server::HandlerResponse::Unhandled;
        if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding"))
            ConnectionGuard::CloseAfterAnswer();
        bool knownPath = std::regex_match(req.path, kTracker);
        Send(res, TrackerApi::Error(knownPath ? 405 : 404, knownPath ? kMalformedRequest : kUnknownPath,
                                    knownPath ? "only POST is answered" : "no such path"));
        return httplib::Server::HandlerResponse::Handled;
    });
    // The body is read here rather than by the library (limited_body.h).
    http_->Post(R"(/tracker/([A-Za-z]+))", [this](const httplib::Request& req, httplib::Response& res,
                                                  const httplib::ContentReader& content) {
        std::string path = req.matches[1].str();
        if (!IsFormBody(req)) {
            ConnectionGuard::CloseAfterAnswer();
            Send(res, TrackerApi::Error(400, kMalformedRequest,
                                        "the body must be application/x-www-form-urlencoded"));
            return;
        }
        size_t limit = BodyLimitOf(path);
        std::string body;
        switch (ReadLimitedBody(req, res, content, limit, body)) {
            case BodyRead::kTooLarge:
                Send(res, TrackerApi::Error(
                              413, kMalformedRequest,
                              fmt::format("the body is larger than the {} bytes /{} takes", limit, path)));
                return;
            case BodyRead::kBroken:
                Send(res, TrackerApi::Error(400, kMalformedRequest, "the body could not be read"));
                return;
            case BodyRead::kComplete:
                break;
        }
        Send(res, api_->Handle(path, body));
    });
    http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        int code = res.status == 404 ? kUnknownPath : kMalformedRequest;
        Send(res,
             TrackerApi::Error(res.status, code, res.status == 404 ? "no such path" : "request refused"));
    });
    http_->set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
            Note(fmt::format("{} {} failed with an exception", req.method, req.path));
            Send(res, TrackerApi::Error(500, kTryAgainLater, "internal error"));
        });
    // The path and status only: the body carries the secret key.
    http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        ConnectionGuard::RequestAnswered();
        Note(fmt::format("{} {} {}", req.method, req.path, res.status));
    });
}

}  // namespace gmserver
