#pragma once
// The local GM server: HTTPS on 127.0.0.1, one data folder holding its store, its TLS identity, the
// development game's client settings (client-gm.json) and its optional configuration (game.json).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class SSLServer;
}

namespace gmserver {

class GmStore;
class TrackerApi;

struct GmServerOptions {
    std::filesystem::path dataDir = "gm-data";
    /// 0 picks a free port; Port() tells which.
    int port = 8443;
    /// Hears the server's own lines (start-up, one line per request, failures). Never given a secret.
    std::function<void(std::string_view)> log;
};

class GmServer {
public:
    explicit GmServer(GmServerOptions options);
    ~GmServer();
    GmServer(const GmServer&) = delete;
    GmServer& operator=(const GmServer&) = delete;

    /// Prepares the data folder, binds the port, writes client-gm.json and serves on a background thread.
    /// Throws std::runtime_error (with the reason) when any step fails.
    void Start();
    /// Stops serving and waits for the background thread; safe to call more than once.
    void Stop();

    int Port() const { return port_; }
    int64_t GameId() const { return gameId_; }
    std::filesystem::path ClientSettingsPath() const { return dataDir_ / "client-gm.json"; }
    /// The base URL of the tracker requests, ending in /tracker.
    std::string TrackerUrl() const;

private:
    void Note(std::string_view line) const;
    void InstallRoutes();

    GmServerOptions options_;
    std::filesystem::path dataDir_;
    std::unique_ptr<GmStore> store_;
    std::unique_ptr<TrackerApi> api_;
    std::unique_ptr<httplib::SSLServer> http_;
    std::thread thread_;
    std::atomic<bool> listenEnded_ = false;
    int port_ = 0;
    int64_t gameId_ = 0;
};

}  // namespace gmserver
