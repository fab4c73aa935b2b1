#pragma once
// The local GM server: HTTPS on 127.0.0.1, one data folder holding its store, its TLS identity, the
// development game's client settings (client-gm.json) and its optional configuration (game.json).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/connection_guard.h"

namespace gmserver {

class DashboardRoutes;
class GmStore;
class HttpsListener;
class TrackerApi;

struct GmServerOptions {
    std::filesystem::path dataDir = "gm-data";
    /// 0 picks a free port; Port() tells which.
    int port = 8443;
    /// Hears the server's own lines (start-up, one line per request, failures). Never given a secret.
    std::function<void(std::string_view)> log;
};

struct AdminOptions {
    /// 0 picks a free port (AdminPort() tells which).
    int port = 0;
    /// The dashboard page's files; by default dashboard-assets/ next to the executable.
    std::filesystem::path assets;
    /// The dashboard's clock (milliseconds since the epoch); by default the system's.
    std::function<int64_t()> clock;
};

class GmServer {
public:
    explicit GmServer(GmServerOptions options);
    ~GmServer();
    GmServer(const GmServer&) = delete;
    GmServer& operator=(const GmServer&) = delete;

    /// Takes the data folder (one server per folder), restores owner-only modes of its secret files, binds
    /// the port, writes client-gm.json and serves on background threads. Throws std::runtime_error (with
    /// the reason) when any step fails.
    void Start();
    /// Stops serving and waits for the background thread; safe to call more than once.
    void Stop();
    /// How many connections are served at once and how long each may take; before Start.
    void SetConnectionLimits(const ConnectionLimits& limits) { limits_ = limits; }
    /// The store: an SQLite file or a `postgresql://` URL; by default the data folder's gm.sqlite. Before
    /// Start.
    void SetDatabase(std::string database) { database_ = std::move(database); }
    /// Serves the live-ops dashboard on its own port (off unless called); before Start.
    void EnableDashboard(AdminOptions options) { adminOptions_ = std::move(options); }

    int Port() const { return port_; }
    /// The dashboard's port once started, or 0 when it is off.
    int AdminPort() const { return adminPort_; }
    /// The dashboard's address, "https://127.0.0.1:P/".
    std::string AdminUrl() const;
    int64_t GameId() const { return gameId_; }
    std::filesystem::path ClientSettingsPath() const { return dataDir_ / "client-gm.json"; }
    /// The base URL of the tracker requests, ending in /tracker.
    std::string TrackerUrl() const;

private:
    void Note(std::string_view line) const;
    void InstallRoutes();
    void StartDashboard(const std::string& cert, const std::string& key);
    void LockDataDir();
    void RestoreOwnerOnlyModes();

    GmServerOptions options_;
    ConnectionLimits limits_;
    std::string database_;
    std::optional<AdminOptions> adminOptions_;
    std::filesystem::path dataDir_;
    std::unique_ptr<GmStore> store_;
    std::unique_ptr<TrackerApi> api_;
    std::unique_ptr<HttpsListener> http_;
    std::unique_ptr<DashboardRoutes> dashboard_;
    std::unique_ptr<HttpsListener> admin_;
    int lockFd_ = -1;
    int port_ = 0;
    int adminPort_ = 0;
    int64_t gameId_ = 0;
};

}  // namespace gmserver
