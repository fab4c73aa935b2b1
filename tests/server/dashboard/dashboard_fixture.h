/*
 * Starts the server with its dashboard and sends it HTTPS requests, handing back each answer as
 * status, headers, raw text and parsed JSON. A test calls StartDashboard first, since Request
 * needs the running server's port, then AddAdmin, then SignInAsAdmin, whose cookie and token go
 * into Get and Change. The server's dashboard takes its time from nowMs_, so a test adds to that
 * to let hours pass without waiting.
 */
#pragma once
// A real GM server with its dashboard on a free port, page files of its own, a clock the test moves, and a
// client that speaks to the dashboard as the page does: the session cookie and the CSRF header.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "server/dashboard/admin_accounts.h"
#include "server/gm_store.h"
#include "tests/server/gm_server_fixture.h"

namespace gmserver::testing {

struct DashboardAnswer {
    int status = 0;
    nlohmann::json body;
    httplib::Headers headers;
    std::string text;
};

struct SignedIn {
    std::string cookie;
    std::string csrfToken;
};

inline constexpr const char* kAdmin = "alice";
inline constexpr const char* kPassword = "correct horse battery";

class DashboardFixture : public GmServerFixture {
protected:
    // 2026-12-20 12:00 UTC.
    static constexpr int64_t kStartMs = 1797768000000;

    void StartDashboard() {
        assets_ = root_ / "assets";
        WriteAsset("index.html", "<!doctype html><title>dashboard</title>");
        WriteAsset("login.html", "<!doctype html><title>sign in</title>");
        WriteAsset("login.js", "// sign in");
        WriteAsset("app.js", "// views");
        WriteAsset("vendor/chart.js", "// charts");
        // Port 0 leaves the choice to the system, and Request asks AdminPort for the result. The
        // options must be set before StartServer. The clock captures this, so the server must not
        // call it after the fixture is gone.
        admin_ = AdminOptions{0, assets_, [this] { return nowMs_.load(); }};
        StartServer();
    }

    void WriteAsset(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((assets_ / name).parent_path());
        std::ofstream(assets_ / name) << text;
    }

    /// The account, made as `gm-server --add-admin` makes it, on the server's store.
    void AddAdmin(const std::string& name = kAdmin, const std::string& password = kPassword) {
        // With database_ empty the server's store is the SQLite file in dataDir_; this opens a
        // second store on the same data while the server runs.
        GmStore store(database_.empty() ? (dataDir_ / "gm.sqlite").string() : database_);
        AdminAccounts(store.Db()).Set(name, password, nowMs_);
    }

    DashboardAnswer Request(const std::string& method, const std::string& path,
                            const std::string& cookie = "", const std::string& csrf = "",
                            const std::string& body = "{}",
                            const std::string& contentType = "application/json") {
        // A new client for each request carries over no cookie or connection, so a request is
        // signed in just by what its arguments say.
        httplib::SSLClient client("127.0.0.1", server_->AdminPort());
        client.set_ca_cert_path(settings_.caFile.c_str());
        client.enable_server_certificate_verification(true);
        client.set_read_timeout(10, 0);
        httplib::Headers headers;
        if (!cookie.empty()) headers.emplace("Cookie", "gm_session=" + cookie);
        if (!csrf.empty()) headers.emplace("X-CSRF-Token", csrf);
        // Any method other than "GET" is sent as a POST; body and contentType play no part in a
        // GET.
        auto result = method == "GET" ? client.Get(path.c_str(), headers)
                                      : client.Post(path.c_str(), headers, body, contentType.c_str());
        if (!result) {
            ADD_FAILURE() << "no answer from " << path << ": " << httplib::to_string(result.error());
            return {};
        }
        // Parsing with exceptions off turns a page or script into a discarded JSON value instead
        // of throwing.
        return {result->status, nlohmann::json::parse(result->body, nullptr, false), result->headers,
                result->body};
    }

    DashboardAnswer Get(const std::string& path, const SignedIn& session) {
        return Request("GET", path, session.cookie);
    }
    DashboardAnswer Change(const std::string& path, const SignedIn& session, const nlohmann::json& body) {
        return Request("POST", path, session.cookie, session.csrfToken, body.dump());
    }

    DashboardAnswer SignIn(const std::string& name, const std::string& password) {
        return Request("POST", "/api/login", "", "",
                       nlohmann::json{{"name", name}, {"password", password}}.dump());
    }

    /// Signs in as the admin; the session's cookie value and CSRF token.
    SignedIn SignInAsAdmin() {
        DashboardAnswer answer = SignIn(kAdmin, kPassword);
        EXPECT_EQ(answer.status, 200) << answer.text;
        std::string cookie;
        auto header = answer.headers.find("Set-Cookie");
        if (header != answer.headers.end()) {
            std::string value = header->second;
            // For "gm_session=abc; Path=/" the '=' is at 10 and the ';' at 14, so this takes 14 -
            // 10 - 1 = 3 characters from 11: "abc".
            cookie = value.substr(value.find('=') + 1, value.find(';') - value.find('=') - 1);
        }
        return {cookie, answer.body.value("csrfToken", "")};
    }

    std::filesystem::path assets_;
    // Atomic because the test moves the time while the server's threads may be reading it.
    std::atomic<int64_t> nowMs_{kStartMs};
};

}  // namespace gmserver::testing
