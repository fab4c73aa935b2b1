// Live tune on a scripted frame clock: every frame of a measurement lasts the chosen time, so the sampled
// frame rate is exactly 1 / dt.
#include <gtest/gtest.h>

#include <tuple>

#include "engine/platform/screen.h"
#include "framework/gm/display_settings.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_fps_sampler.h"
#include "framework/gm/kes_gm_live_tune.h"
#include "gm_test_support.h"
#include "server/store/database.h"

namespace {

using KestroGM::Json;
using KestroGM::KesGm;
using KestroGM::KesGmFpsSampler;
using KestroGM::KesGmGameSettings;
using KestroGM::KesGmLiveTune;
using KestroUtils::DisplaySettings;
using Source = KestroGM::KesGmLiveTune::LiveTuneSource;

// Frame times whose rates are exact in single precision.
constexpr float k64Fps = 1.0f / 64;
constexpr float k40Fps = 0.025f;
constexpr float k32Fps = 1.0f / 32;
constexpr float k16Fps = 1.0f / 16;
constexpr float k10Fps = 0.1f;

struct Completed {
    int quality, fps;
    Source source;
    bool operator==(const Completed&) const = default;
};

class GmLiveTuneTest : public gmtest::GmClientTest {
protected:
    void SetUp() override {
        GmClientTest::SetUp();
        // Offline, so the quick tune starts without asking the server's answer for a setting.
        reachability = KestroUtils::NetworkReachability::NotReachable;
        Start();
    }
    /// The scene's boot controller, which makes the client's state, and a 540 x 960 screen.
    void Start() {
        engine::Screen::Set(540, 960, 96);
        engine::GameObject::Create("KesGmController")->AddComponent<KestroGames::KesGmController>();
        applied.clear();
        completed.clear();
        tune().QualitySettingsApplied.Add([this](int q) { applied.push_back(q); });
        tune().TuningCompleted.Add([this](int q, int fps, Source s) { completed.push_back({q, fps, s}); });
    }
    /// A new installation.
    void Fresh() {
        Relaunch();
        engine::Preferences::DeleteAll();
        log.Clear();
        Start();
    }
    KesGmLiveTune& tune() { return *KesGm::LiveTune(); }

    /// What a successful handshake tells live tune.
    void Handshake(bool liveTuneEnabled = true) {
        KesGmGameSettings settings;
        settings.CopyFrom(
            KesGmGameSettings::FromJson(liveTuneEnabled ? R"({"liveTuneEnabled":true})" : "{}"));
        KesGm::Initialized().Raise(Json{{"ServerReturnCode", 0}, {"playerId", 1}}, settings);
    }
    /// Frames of `dt` until `done`, at most 2000.
    void StepWith(float dt, const std::function<bool()>& done) {
        ASSERT_TRUE(StepUntil(done, {.dt = dt})) << log.Dump();
    }
    void QuickTuneAt(float dt) {
        Handshake();
        StepWith(dt, [this] {
            return log.Contains("No need to QuickTune!") || log.Contains("QuickTune is finished");
        });
    }
    void SnapshotAt(float dt) {
        tune().TakeSnapshot(1);
        StepWith(dt, [this] { return tune().IsWaitingForApplyResult(); });
    }

    std::vector<int> applied;
    std::vector<Completed> completed;
};

TEST_F(GmLiveTuneTest, OutliersFurtherThanOneStandardDeviationAreDropped) {
    std::vector<float> samples{60, 60, 60, 10};
    auto self = [](float v) { return v; };
    EXPECT_NEAR(KesGmFpsSampler::StandardDeviation(samples, self), 21.65, 0.01);
    EXPECT_EQ(KesGmFpsSampler::SkipOutliers(samples, 1.0, self), (std::vector<float>{60, 60, 60}));
    EXPECT_EQ(KesGmFpsSampler::StandardDeviation(std::vector<float>{}, self), 0.0);
    EXPECT_EQ(KesGmFpsSampler::SkipOutliers(std::vector<float>{5, 5}, 1.0, self), (std::vector<float>{5, 5}))
        << "equal values are all within zero deviations";

    // The sampler reads the frame that just finished: one hitch among steady frames is dropped.
    KesGmFpsSampler sampler;
    std::optional<float> average;
    sampler.TakeSample(4, 10, [&](float a) { average = a; });
    // The first frame starts the routine; each later one ends a wait of 0.1 s.
    for (float dt : {0.1f, 0.1f, 0.1f, 0.25f, 0.1f}) Step(1, dt);
    ASSERT_EQ(sampler.Snapshots().size(), 4u);
    ASSERT_TRUE(average);
    EXPECT_FLOAT_EQ(*average, 10.0f);
}

TEST_F(GmLiveTuneTest, QuickTuneChoosesASettingOnlyForASlowDevice) {
    struct Case {
        float dt;
        int quality;  // 0: none applied
        std::pair<int, int> resolution;
    };
    for (auto [dt, quality, resolution] : {
             Case{0.02f, 0, {0, 0}},       // 50 of 60 fps is fast enough
             Case{k32Fps, 6, {420, 747}},  // 32 * 9 / 60 + 1 = 5.8; 14/18 of the size
             Case{k10Fps, 2, {300, 533}},  // 2.5 rounds to even
         }) {
        SCOPED_TRACE(dt);
        Fresh();
        QuickTuneAt(dt);
        if (quality == 0) {
            EXPECT_TRUE(applied.empty());
            EXPECT_EQ(tune().CurrentQualitySetting(), 10);
        } else {
            EXPECT_EQ(applied, std::vector<int>{quality});
            EXPECT_EQ(tune().InitialFps(), static_cast<int>(1.0f / dt));
            EXPECT_EQ(DisplaySettings::TargetFrameRate(), 60);
            EXPECT_EQ(DisplaySettings::VSyncCount(), 0);
        }
        EXPECT_EQ(DisplaySettings::Resolution(), resolution);
        EXPECT_FALSE(tune().IsTuningCompleted) << "a quick tune leaves tuning open";
        EXPECT_FALSE(engine::Preferences::HasKey("qualitySetting")) << "and stores nothing";
        EXPECT_TRUE(completed.empty());
    }
}

TEST_F(GmLiveTuneTest, AStoredSettingIsAppliedAtOnceAndCompletesTuning) {
    engine::Preferences::SetInt("qualitySetting", 4);
    Handshake();
    Step(2);
    EXPECT_EQ(applied, std::vector<int>{4});
    EXPECT_TRUE(tune().IsTuningCompleted);
    EXPECT_FALSE(log.Contains("QuickTune is started"));
    EXPECT_FALSE(log.Contains("PerformanceReport"));
    tune().TakeSnapshot(1);
    EXPECT_TRUE(log.Contains("Tuning is already completed"));
}

TEST_F(GmLiveTuneTest, LiveTuneNeedsTheServerAndTheLocalSwitch) {
    Handshake(false);
    StepSeconds(3);
    EXPECT_FALSE(log.Contains("QuickTune is started")) << "the server's game settings turn it off";

    Fresh();
    engine::Preferences::SetInt("LiveTuneEnabled", 0);
    Handshake();
    StepSeconds(3);
    EXPECT_FALSE(log.Contains("QuickTune is started")) << "the stored switch turns it off";
    tune().QuickTune();
    EXPECT_TRUE(log.Contains("LiveTune is DISABLED"));
    tune().SetIsLiveTuneEnabled(true);
    EXPECT_EQ(engine::Preferences::GetInt("LiveTuneEnabled"), 1);
    EXPECT_TRUE(tune().IsLiveTuneEnabled());
}

TEST_F(GmLiveTuneTest, SettingsAreClampedToOneToTen) {
    tune().SetQualitySetting(0);
    tune().SetQualitySetting(12);
    EXPECT_EQ(applied, (std::vector<int>{1, 10}));
    tune().ApplyResult();
    EXPECT_TRUE(log.Contains("No Snapshot to Apply"));
    EXPECT_TRUE(applied.size() == 2 && !tune().IsTuningCompleted);
}

// Each run: a quick tune, then snapshots each followed by ApplyResult.
TEST_F(GmLiveTuneTest, ApplyResultMovesTheSettingUntilItChoosesTheFinalOne) {
    struct Case {
        const char* row;  // the decision's log line
        float quickTune;
        std::vector<float> snapshots;
        std::vector<int> applied;
        std::optional<Completed> completed;
        int targetFps;
    };
    const std::vector<Case> cases = {
        // Quick tune 6; at 64 fps the target is reached.
        {"Target FPS is reached", k32Fps, {k64Fps}, {6}, Completed{6, 64, Source::Runtime}, 60},
        // Quick tune 7; no faster at 7, so 6; no change at 6, so stay.
        {"Nothing changed on last try, stay! targetFrameRate:40",
         k40Fps,
         {k40Fps, k40Fps},
         {7, 6},
         Completed{6, 40, Source::Runtime},
         60},
        // 16 fps: the target drops to 30 and the fall is big; round((6 + 5) / 2) = 6 was measured, so the
        // best
        // sample wins, and of the two at 32 fps the first recorded (the quick tune's, at 10).
        {"Gone too bad, try lower value",
         k32Fps,
         {k32Fps, k16Fps},
         {6, 5, 10},
         Completed{10, 32, Source::Runtime},
         30},
        // A small fall goes back to 7, which was measured: the best sample is final, chosen once.
        {"Gone a little bad, go back and stay",
         k40Fps,
         {k40Fps, k32Fps},
         {7, 6, 10},
         Completed{10, 40, Source::Runtime},
         60},
        // The target is reached after a big rise; the middle (6) was measured, so the best sample (5 at 64).
        {"There was too big difference try higher value",
         k32Fps,
         {k32Fps, k64Fps},
         {6, 5, 5},
         Completed{5, 64, Source::Runtime},
         60},
        // A slow device: the target becomes 30 for the rest of the run.
        {"Got better", k10Fps, {k10Fps}, {2, 1}, std::nullopt, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Fresh();
        QuickTuneAt(c.quickTune);
        for (float dt : c.snapshots) {
            SnapshotAt(dt);
            tune().ApplyResult();
        }
        EXPECT_TRUE(log.Contains(c.row));
        EXPECT_EQ(applied, c.applied);
        EXPECT_EQ(tune().TargetFps(), c.targetFps);
        if (!c.completed) {
            EXPECT_TRUE(completed.empty());
            EXPECT_EQ(DisplaySettings::TargetFrameRate(), c.targetFps);
            continue;
        }
        EXPECT_EQ(completed, std::vector<Completed>{*c.completed});
        EXPECT_EQ(engine::Preferences::GetInt("qualitySetting"), c.completed->quality);
        EXPECT_EQ(DisplaySettings::TargetFrameRate(), c.completed->fps)
            << "the final pace is the measured rate";
        Step();
        EXPECT_EQ(log.Count("KesGm is NOT Initialized yet!"), 1) << "one report, refused without a handshake";
        tune().ApplyResult();
        EXPECT_TRUE(log.Contains("Tuning is already completed"));
    }
}

class GmLiveTuneServerTest : public gmtest::GmLocalServerTest {};

TEST_F(GmLiveTuneServerTest, TheServersSettingIsAppliedAndTheFinalOneIsReported) {
    WriteGameJson(R"({"gameSettings": {"liveTuneEnabled": true}, "qualitySetting": 3})");
    StartServer();
    Boot();
    ASSERT_TRUE(StepUntilGateOpens()) << log.Dump();
    Step(2);
    KesGmLiveTune& tune = *KesGm::LiveTune();
    EXPECT_TRUE(log.Contains("Received QualitySetting from Server. QualitySetting: 3"));
    EXPECT_EQ(tune.CurrentQualitySetting(), 3);
    EXPECT_FALSE(tune.IsTuningCompleted) << "a server setting leaves tuning open";
    std::vector<Completed> completed;
    tune.TuningCompleted.Add([&](int q, int fps, Source s) { completed.push_back({q, fps, s}); });

    auto snapshot = [&] {
        tune.TakeSnapshot(1);
        StepUntil([&] { return tune.IsWaitingForApplyResult(); }, {.frames = 200, .dt = k64Fps});
        tune.ApplyResult();
    };
    snapshot();
    EXPECT_TRUE(
        log.Contains("Config applied but previous snapshot is NOT available. Wait for next capture."));
    snapshot();
    EXPECT_EQ(completed, (std::vector<Completed>{{3, 64, Source::Remote}}));
    ASSERT_TRUE(StepUntil([&] { return log.Contains("Performance report is sent!"); })) << log.Dump();

    gmserver::Database db((serverDir / "gm.sqlite").string());
    auto row = db.Prepare("SELECT quality_setting, initial_fps, final_fps, device_model FROM performance");
    ASSERT_TRUE(row.Step());
    EXPECT_EQ(std::tuple(row.ColumnInt(0), row.ColumnInt(1), row.ColumnInt(2)), std::tuple(3, 64, 64));
    EXPECT_EQ(row.ColumnText(3), KesGm::Config()->DeviceModel());
}

}  // namespace
