#include "server/gm_server.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

#include <fmt/format.h>

#include "server/client_settings.h"
#include "server/dev_game.h"
#include "server/file_store.h"
#include "server/gm_store.h"
#include "server/server_return_code.h"
#include "server/tls_identity.h"
#include "server/tracker_api.h"

namespace gmserver {

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr size_t kMaxBody = 1024 * 1024;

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

void GmServer::Start() {
    if (http_) throw std::logic_error("GmServer::Start called twice");
    auto note = [this](std::string_view line) { Note(line); };
    EnsureDirectory(options_.dataDir);
    dataDir_ = std::filesystem::absolute(options_.dataDir).lexically_normal();

    store_ = std::make_unique<GmStore>(dataDir_ / "gm.sqlite");
    DevGame game = PrepareDevGame(*store_, dataDir_, note);
    gameId_ = game.gameId;
    TlsFiles tls = EnsureTlsIdentity(dataDir_ / "tls", note);

    api_ = std::make_unique<TrackerApi>(*store_, SystemNowMs, note);
    http_ = std::make_unique<httplib::SSLServer>(tls.serverCert.c_str(), tls.serverKey.c_str());
    if (!http_->is_valid()) throw std::runtime_error("the TLS server could not load its certificate and key");
    InstallRoutes();

    port_ = options_.port == 0 ? http_->bind_to_any_port(kHost)
                               : (http_->bind_to_port(kHost, options_.port) ? options_.port : -1);
    if (port_ <= 0) throw std::runtime_error(fmt::format("cannot listen on {}:{}", kHost, options_.port));

    ClientSettings settings{TrackerUrl(), game.gameId, game.secretKey, tls.caCert.string()};
    auto existing = ReadClientSettings(ClientSettingsPath());
    if (!existing || existing->url != settings.url || existing->gameId != settings.gameId ||
        existing->secretKey != settings.secretKey || existing->caFile != settings.caFile) {
        WriteClientSettings(ClientSettingsPath(), settings);
    }
    thread_ = std::thread([this] {
        http_->listen_after_bind();
        listenEnded_ = true;
    });
    // stop() only takes effect once the loop runs, so a Stop() right after Start() must not come earlier.
    while (!http_->is_running() && !listenEnded_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (listenEnded_) throw std::runtime_error("the HTTPS server stopped as soon as it started");
    Note(fmt::format("listening on {} (game {}, client settings {})", TrackerUrl(), game.gameId,
                     ClientSettingsPath().string()));
}

void GmServer::Stop() {
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
}

void GmServer::InstallRoutes() {
    // The library's default adds SO_REUSEPORT, which lets a second server bind the same port and take part
    // of the requests; SO_REUSEADDR alone still allows a quick restart while old connections wind down.
    http_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http_->set_payload_max_length(kMaxBody);
    http_->set_read_timeout(10, 0);
    // Clients send a request every few seconds at most; an idle connection held longer only delays a stop,
    // which waits for every connection's thread.
    http_->set_keep_alive_timeout(1);
    http_->Post(R"(/tracker/([A-Za-z]+))", [this](const httplib::Request& req, httplib::Response& res) {
        if (!IsFormBody(req)) {
            Send(res, TrackerApi::Error(400, kMalformedRequest,
                                        "the body must be application/x-www-form-urlencoded"));
            return;
        }
        Send(res, api_->Handle(req.matches[1].str(), req.body));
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
        Note(fmt::format("{} {} {}", req.method, req.path, res.status));
    });
}

}  // namespace gmserver
