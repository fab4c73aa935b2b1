// The headless game against the local server: what the dashboard changes, the running game's next
// handshake brings, as a studio would see it on a device.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/prefs/preference_store.h"
#include "support/bin_dir.h"
#include "tests/server/dashboard/dashboard_fixture.h"

namespace gmserver::testing {
namespace {

using nlohmann::json;

class DashboardGameTest : public DashboardFixture {
protected:
    /// Runs the game headless against the server for four seconds at the game's own pace, so that the
    /// handshake's answer is in long before the last frame; its log.
    std::string PlayOnce() {
        std::string command =
            testing_support::BinDir() + "/bumpa --headless --frames 240 --debug-log --gm-config '" +
            server_->ClientSettingsPath().string() + "' --data-dir '" + (root_ / "game").string() + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        if (!pipe) return {};
        std::string out;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        EXPECT_EQ(::pclose(pipe), 0) << out;
        return out;
    }

    json StoredRemoteSettings() {
        engine::PreferenceStore prefs(root_ / "game" / "prefs.db");
        return json::parse(prefs.GetString("settings"), nullptr, false);
    }
};

TEST_F(DashboardGameTest, TheGamesNextHandshakeBringsTheDashboardsChanges) {
    StartDashboard();
    AddAdmin();
    SignedIn session = SignInAsAdmin();

    std::string first = PlayOnce();
    EXPECT_NE(first.find("MinClientVersion: 0"), std::string::npos) << first;
    EXPECT_EQ(first.find("Min Client Version requirement does NOT satisfied!"), std::string::npos);
    EXPECT_EQ(StoredRemoteSettings()["idfaAuthorizationInterval"], 3);

    ASSERT_EQ(Change("/api/settings", session, {{"key", "idfaAuthorizationInterval"}, {"value", 9}}).status,
              200);
    ASSERT_EQ(Change("/api/settings", session, {{"key", "minClientVersion"}, {"value", 2}}).status, 200);

    std::string second = PlayOnce();
    EXPECT_NE(second.find("MinClientVersion: 2"), std::string::npos) << second;
    EXPECT_NE(second.find("Min Client Version requirement does NOT satisfied!"), std::string::npos) << second;
    EXPECT_EQ(StoredRemoteSettings()["idfaAuthorizationInterval"], 9)
        << "the settings the game keeps are the new ones";
}

}  // namespace
}  // namespace gmserver::testing
