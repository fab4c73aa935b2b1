#pragma once
// Shared set-up of the GM client tests: a fresh runtime and client state, a preference file in a temporary
// folder, reachability chosen by the test, and a bounded frame loop that gives loopback servers time to
// answer.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/process_state.h"
#include "engine/net/web_requests.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/game_object.h"
#include "framework/gm/date_time_extensions.h"
#include "framework/gm/display_settings.h"
#include "framework/gm/internet_connection_controller.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_controller.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "framework/gm/kes_gm_idfa_controller.h"
#include "framework/gm/kes_gm_server_settings.h"
#include "framework/utils/kes_log.h"
#include "server/gm_server.h"
#include "server/tls_identity.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

namespace gmtest {

namespace fs = std::filesystem;
using KestroUtils::NetworkReachability;

using testing_support::MakeTempDir;

class GmClientTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        stepBudget = Loopback(std::chrono::seconds(8));
        dir = MakeTempDir("bumpa-gm");
        ASSERT_FALSE(dir.empty());
        engine::Preferences::Open(dir / "prefs.db");
        UseProbe();
        KestroLog::KesLog::IsDebugModeOn = true;
    }
    void TearDown() override {
        KestroLog::KesLog::IsDebugModeOn = false;
        runtime.reset();
        engine::Preferences::Close();
        fs::remove_all(dir);
        RuntimeTest::TearDown();
    }

    /// Reachability comes from `reachability`, which the test sets.
    void UseProbe() {
        KestroUtils::InternetConnectionController::SetProbe([this] { return reachability; });
    }

    /// A new launch: the client's statics, runtime and preference store start again from the files.
    void Relaunch() {
        runtime.reset();
        engine::ProcessState::Reset();
        engine::Preferences::Open(dir / "prefs.db");
        UseProbe();
        KestroLog::KesLog::IsDebugModeOn = true;
        runtime = std::make_unique<engine::Runtime>();
    }

    /// Settings for a tracker at `url`, trusting `caFile`.
    void Configure(const std::string& url, int gameId, const std::string& secret, const fs::path& caFile) {
        KestroGM::KesGmServerSettings settings{url, gameId, secret, caFile};
        ASSERT_TRUE(KestroGM::KesGmServerSettings::Use(settings));
    }

    /// What the boot controller does, without its scene object.
    void StartClient() {
        KestroUtils::InternetConnectionController::Initialize();
        KestroGM::KesGm::Construct({});
        KestroGM::KesGm::RemoteSettings();
        const auto& s = *KestroGM::KesGmServerSettings::Current();
        KestroGM::KesGm::Initialize(std::make_shared<KestroGM::KesGmConfig>(s.gameId, s.secretKey));
    }

    fs::path dir;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
};

/// The real local GM server over a folder of the test, and the scene's boot controller that talks to it.
class GmLocalServerTest : public GmClientTest {
protected:
    void SetUp() override {
        GmClientTest::SetUp();
        serverDir = dir / "gm-server";
        fs::create_directories(serverDir);
    }
    void TearDown() override {
        server.reset();
        GmClientTest::TearDown();
    }
    void WriteGameJson(const std::string& text) { std::ofstream(serverDir / "game.json") << text; }
    void StartServer() {
        server = std::make_unique<gmserver::GmServer>(gmserver::GmServerOptions{serverDir, 0, {}});
        server->Start();
    }
    /// Reads the server's client settings file as the app does and boots the scene's controller.
    void Boot() {
        std::string error;
        auto settings = KestroGM::KesGmServerSettings::Load(serverDir / "client-gm.json", error);
        ASSERT_TRUE(settings) << error;
        ASSERT_TRUE(KestroGM::KesGmServerSettings::Use(settings));
        engine::GameObject::Create("KesGmController")->AddComponent<KestroGames::KesGmController>();
    }
    bool StepUntilGateOpens() {
        return StepUntil([] { return KestroGM::KesGmControllerBase::IsInitialized(); });
    }

    fs::path serverDir;
    std::unique_ptr<gmserver::GmServer> server;
};

/// An HTTPS peer on 127.0.0.1 that answers /tracker/initialize as the test scripts it.
class ScriptedPeer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        /// Hold the answer until Release (or the peer stops).
        bool hold = false;
    };

    ScriptedPeer(const gmserver::TlsFiles& tls) : server_(tls.serverCert.c_str(), tls.serverKey.c_str()) {
        server_.Post("/tracker/initialize", [this](const httplib::Request& req, httplib::Response& res) {
            Answer answer;
            {
                std::unique_lock lock(mutex_);
                requests_.push_back(req.params);
                answer = answer_;
                if (answer.hold) released_.wait(lock, [this] { return isReleased_; });
            }
            res.status = answer.status;
            res.set_content(answer.body, "application/json");
        });
        // One request per connection: a kept-alive connection would hold stop() for its read timeout.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScriptedPeer() {
        Release();
        server_.stop();
        thread_.join();
    }

    void SetAnswer(Answer answer) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    void Release() {
        std::lock_guard lock(mutex_);
        isReleased_ = true;
        released_.notify_all();
    }
    int RequestCount() {
        std::lock_guard lock(mutex_);
        return static_cast<int>(requests_.size());
    }
    httplib::Params Request(int i) {
        std::lock_guard lock(mutex_);
        return requests_.at(i);
    }
    std::string TrackerUrl() const { return "https://127.0.0.1:" + std::to_string(port_) + "/tracker"; }

private:
    httplib::SSLServer server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
    Answer answer_;
    std::vector<httplib::Params> requests_;
};

/// A CA and a server certificate for 127.0.0.1 in `dir`.
inline gmserver::TlsFiles MakeIdentity(const fs::path& dir) {
    return gmserver::EnsureTlsIdentity(dir, [](std::string_view) {});
}

}  // namespace gmtest
