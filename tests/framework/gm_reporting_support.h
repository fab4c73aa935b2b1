#pragma once
// The reporting tests' fixture: the real local GM server, optionally behind a fault peer, a client booted
// as the boot controller boots it, and reads of the server's store.
#include <regex>

#include "engine/net/web_request.h"
#include "engine/prefs/preferences.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "framework/gm/kes_gm_player_progress.h"
#include "framework/gm/kes_gm_reporting.h"
#include "framework/gm/kes_gm_session_reporting.h"
#include "framework/gm/remote_settings/kes_remote_settings_provider.h"
#include "framework/routines/coroutine_controller.h"
#include "gm_fault_peer.h"
#include "gm_test_support.h"
#include "server/gm_store.h"

namespace gmtest {

class GmReportingTest : public GmLocalServerTest {
protected:
    void TearDown() override {
        peer.reset();
        GmLocalServerTest::TearDown();
    }

    /// The server, and a fault peer in front of it that the client talks to.
    void StartServerAndPeer() {
        StartServer();
        peer = std::make_unique<FaultPeer>(serverDir, server->Port());
    }

    /// What the boot controller does, against the peer when there is one.
    void BootClient(bool persistentProgress = false, const std::string& url = "") {
        std::string error;
        auto settings = KestroGM::KesGmServerSettings::Load(serverDir / "client-gm.json", error);
        ASSERT_TRUE(settings) << error;
        if (peer) settings->url = peer->TrackerUrl();
        if (!url.empty()) settings->url = url;
        ASSERT_TRUE(KestroGM::KesGmServerSettings::Use(settings));
        KestroUtils::InternetConnectionController::Initialize();
        KestroGM::KesGm::Construct(KestroGM::KesGmGameSettings("", false, false, persistentProgress));
        KestroGM::KesGm::RemoteSettings().DoAfterInitialized(
            [] { KestroGM::KesGmControllerBase::SetIsInitialized(true); });
        KestroGM::KesGm::Initialize(
            std::make_shared<KestroGM::KesGmConfig>(settings->gameId, settings->secretKey));
    }
    bool BootAndWait(bool persistentProgress = false) {
        BootClient(persistentProgress);
        return StepUntil([] {
            return KestroGM::KesGm::IsInitialized() && KestroGM::KesGmControllerBase::IsInitialized();
        });
    }
    /// The client's requests get this timeout (seconds) while the peer still has faults to play: a stall
    /// then costs little, and the sends after it keep their own timeouts, so a slow machine does not turn
    /// a delivered send into a timed-out one that goes again.
    void ShortenTimeouts(int seconds) {
        KestroGM::KesGm::RequestPrepared().Add([this, seconds](engine::WebRequest& r) {
            if (!peer || peer->Queued() > 0) r.timeout = seconds;
        });
    }

    static KestroGM::KesGmPlayerProgress& Progress() { return *KestroGM::KesGm::PlayerProgress(); }
    static KestroGM::KesGmSessionReporting& Sessions() {
        return KestroGM::KesGm::Reporting()->SessionReporting();
    }
    static void Pause(bool paused) { KestroGM::KesGmControllerBase::PauseStateChanged().Raise(paused); }
    static void Focus(bool focused) { KestroGM::KesGmControllerBase::FocusStateChanged().Raise(focused); }

    /// Nothing of the progress or the session reports is left to send.
    static bool AllDelivered() {
        using engine::Preferences;
        auto& progress = Progress();
        auto& sessions = Sessions();
        return progress.FinalizedRecords().Count() == 0 && progress.WaitingRecords().empty() &&
               !Preferences::HasKey(KestroGM::KesGmPlayerProgress::PlayerProgressKey) &&
               !sessions.IsSessionDataUpdateInProgress() &&
               Preferences::GetString(KestroGM::KesGmSessionReporting::_sentImpressionDataKey, "{}") ==
                   "{}" &&
               Preferences::GetString(KestroGM::KesGmSessionReporting::_updatedSessionDataKeys).empty();
    }
    bool StepUntilDelivered(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return StepUntil(AllDelivered, limit);
    }

    gmserver::GmStore Store() { return gmserver::GmStore(serverDir / "gm.sqlite"); }
    std::map<std::string, gmserver::ProgressTotal> Totals() {
        std::map<std::string, gmserver::ProgressTotal> out;
        for (auto& t : Store().ProgressTotals(KestroGM::KesGm::PlayerId()))
            out[t.stepName + std::to_string(t.status)] = t;
        return out;
    }

    /// The session entries the client made, from its own log lines: (count, seconds).
    std::pair<int, int64_t> EntriesMade() const {
        static const std::regex line("NewSessionData: Duration: (\\d+),");
        int count = 0;
        int64_t seconds = 0;
        for (const auto& l : log.Lines()) {
            std::smatch m;
            if (std::regex_search(l.text, m, line)) {
                ++count;
                seconds += std::stoll(m[1]);
            }
        }
        return {count, seconds};
    }

    std::unique_ptr<FaultPeer> peer;
};

}  // namespace gmtest
