/*
 * Gives each test a temporary folder of its own and helpers that start a server in it, post form
 * fields to it over TLS and read its log. SetUp does not start the server, so a test can first
 * place files in the data folder or set database_ and admin_. StartServer applies these, starts
 * the server and loads settings_ from the client settings file. The request helpers take the port,
 * key and CA file from there, so they have to come after it.
 */
#pragma once
// A real GM server on a free loopback port over a temporary data folder, and a verifying HTTPS client.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/client_settings.h"
#include "server/gm_server.h"
#include "support/temp_dir.h"

namespace gmserver::testing {

// A status of 0 means that no HTTP answer arrived; a body that is not JSON is held as a discarded
// value.
struct Answer {
    int status = 0;
    nlohmann::json body;
};

class GmServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testing_support::MakeTempDir("gm-server");
        ASSERT_FALSE(root_.empty());
        dataDir_ = root_ / "data";
    }

    void TearDown() override {
        // The server goes before its folder. It also has to go before the fixture's members are
        // destroyed: log_ and logMutex_, which its callback uses, are declared after server_ and
        // would be destroyed first.
        server_.reset();
        std::filesystem::remove_all(root_);
    }

    void StartServer() {
        // Ends a running server first, because a second one on the same data folder refuses to
        // start.
        server_.reset();
        // Port 0 lets the system pick a free port, which Port() reports after the start.
        GmServerOptions options{dataDir_, 0, [this](std::string_view line) {
                                    std::lock_guard lock(logMutex_);
                                    log_.emplace_back(line);
                                }};
        server_ = std::make_unique<GmServer>(options);
        server_->SetDatabase(database_);
        if (admin_) server_->EnableDashboard(*admin_);
        server_->Start();
        auto settings = ReadClientSettings(server_->ClientSettingsPath());
        ASSERT_TRUE(settings.has_value());
        settings_ = *settings;
    }

    void StopServer() { server_.reset(); }

    // Without the CA file verification stays on, so a test can see how a client fares that was not
    // given the server's CA.
    std::unique_ptr<httplib::SSLClient> Client(const std::string& host = "127.0.0.1", bool withCa = true) {
        auto client = std::make_unique<httplib::SSLClient>(host, server_->Port());
        if (withCa) client->set_ca_cert_path(settings_.caFile.c_str());
        client->enable_server_certificate_verification(true);
        client->set_connection_timeout(5, 0);
        client->set_read_timeout(5, 0);
        return client;
    }

    httplib::Params Common() const {
        return {{"clientApiVersion", "1.2"},
                {"secretKey", settings_.secretKey},
                {"gameId", std::to_string(settings_.gameId)}};
    }

    // Params is a multimap: inserting a name that is already there adds a second value. To change
    // one of these fields, erase it first.
    httplib::Params InitializeFields(const std::string& deviceId) const {
        httplib::Params fields = Common();
        fields.insert({{"platform", "0"},
                       {"environment", "3"},
                       {"deviceId", deviceId},
                       {"userAge", "0"},
                       {"lang", "English"},
                       {"deviceModel", "Desktop PC"},
                       {"deviceOs", "Debian GNU/Linux 12"},
                       {"clientVersion", "1.0"},
                       {"refSource", "NotIntegrated"},
                       {"adjustId", "NotIntegrated"}});
        return fields;
    }

    // Takes the endpoint name without "/tracker/" and opens a new connection for each call. A
    // transport failure is recorded as a test failure and returned as an empty Answer, so the
    // caller goes on.
    Answer Post(const std::string& path, const httplib::Params& fields) {
        auto client = Client();
        auto result = client->Post(("/tracker/" + path).c_str(), fields);
        if (!result) {
            ADD_FAILURE() << "no answer from /" << path << ": " << httplib::to_string(result.error());
            return {};
        }
        return {result->status, nlohmann::json::parse(result->body, nullptr, false)};
    }

    int64_t Initialize(const std::string& deviceId) {
        Answer answer = Post("initialize", InitializeFields(deviceId));
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(answer.body["playerId"].is_number_integer()) << answer.body;
        // Falls back to 0 when playerId is missing.
        return answer.body.value("playerId", int64_t{0});
    }

    // Returns a copy made under the lock, as the server may append lines meanwhile.
    std::vector<std::string> LogLines() {
        std::lock_guard lock(logMutex_);
        return log_;
    }

    std::filesystem::path root_;
    std::filesystem::path dataDir_;
    /// Empty for the data folder's SQLite file.
    std::string database_;
    std::unique_ptr<GmServer> server_;
    /// Set to serve the dashboard too.
    std::optional<AdminOptions> admin_;
    ClientSettings settings_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

}  // namespace gmserver::testing
