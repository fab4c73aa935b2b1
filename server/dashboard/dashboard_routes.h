#pragma once
// The dashboard's HTTP side on the admin port: sign-in and sessions, the JSON views, the changes behind
// the CSRF check, and the page's files, with the security headers on every answer (see API.md).
#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/dashboard/admin_accounts.h"
#include "server/dashboard/admin_sessions.h"
#include "server/dashboard/login_limiter.h"

namespace gmserver {

class GmStore;

struct DashboardOptions {
    /// The folder of the page's files.
    std::filesystem::path assets;
    /// Milliseconds since the epoch: session times, audit rows and "today" of the views.
    std::function<int64_t()> nowMs;
    /// Hears one line per request and each failed sign-in; never a password, token or body.
    std::function<void(std::string_view)> note;
};

class DashboardRoutes {
public:
    /// The largest body a change or a sign-in may have.
    static constexpr size_t kBodyLimit = 64 * 1024;

    DashboardRoutes(GmStore& store, int64_t gameId, DashboardOptions options);

    /// Sets the handlers, the limits and the default headers of the admin port's server.
    void Install(httplib::Server& http);

private:
    std::optional<AdminSession> SessionOf(const httplib::Request& req);
    void Get(const httplib::Request& req, httplib::Response& res);
    void Post(const httplib::Request& req, httplib::Response& res, const std::string& body);
    nlohmann::json View(std::string_view route, const httplib::Request& req);
    void SignIn(const httplib::Request& req, httplib::Response& res, const nlohmann::json& body);

    GmStore& store_;
    int64_t gameId_;
    DashboardOptions options_;
    AdminAccounts accounts_;
    AdminSessions sessions_;
    LoginLimiter limiter_;
};

}  // namespace gmserver
