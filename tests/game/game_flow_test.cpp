/*
 * Plays the shipped game scene on a stepped clock and checks each stage of a level's life: boot,
 * drag hint, match, reward, next level. Static events raised by the game feed counters in a shared
 * fixture, and the tests compare those counters, the log and the player's stats with the time
 * stepped so far. The initialized flags and the stats are process-wide, so they are reset before
 * each fixture test and again by hand after a relaunch. A second fixture boots from an altered
 * copy of the assets to reach the failures of level loading. Plain tests cover level names and the
 * index arithmetic without a runtime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/animation/animator_controller.h"
#include "engine/core/assets_directory.h"
#include "engine/platform/screen.h"
#include "engine/resources/resources.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/visuals/camera.h"
#include "engine/visuals/particle_effect.h"
#include "engine/visuals/virtual_camera.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "framework/gm/kes_gm_player_progress.h"
#include "framework/navigation/nav.h"
#include "game/characters/character_controller.h"
#include "game/characters/match_controller.h"
#include "game/data/player_data.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/game_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/render_settings.h"
#include "game/game_components.h"
#include "game/input/camera_controller.h"
#include "game/input/input_controller.h"
#include "game/input/tutorial_controller.h"
#include "game/level_objects/spawn_controller.h"
#include "game/ui/confetti_behaviour.h"
#include "game/ui/game_over_panel.h"
#include "plugins/stats/player_stats.h"
#include "support/prefs_fixture.h"

namespace fs = std::filesystem;
using namespace Game::Scripts;
using namespace Game::Scripts::Controllers;
using engine::LogType;
using Game::Scripts::Behaviours::CrossfadeBehaviour;
using Game::Scripts::Behaviours::LevelBehaviour;
using Game::Scripts::Models::PlayerData;
using KestroNavigation::Nav;

namespace {

// Listens to the game's static events for the length of one test. The handlers capture this
// fixture, so each one has to be removed before the fixture is destroyed.
class GameFlowTest : public testing_support::PrefsRuntimeTest {
protected:
    // The base set-up runs first because the rest builds on its runtime. The stats and both
    // initialized flags are static, so a value left by an earlier test would let a boot start with
    // the gate already open.
    void SetUp() override {
        PrefsRuntimeTest::SetUp();
        RegisterGameComponents();
        PlayerData::Stats() = PlayerData::DefaultStats();
        GameController::SetIsInitialized(false);
        KestroGM::KesGmControllerBase::SetIsInitialized(false);
        KestroAnalytics::KesAnalyticsController::ResetFirstLevelCompleted();
        tokens.push_back(InGameController::GameStarted.Add([this] { ++started; }));
        endedToken = InGameController::GameEnded.Add([this](bool s) { ended.push_back(s); });
        completedToken = LevelBehaviour::Completed.Add([this](bool) { ++completed; });
        // Every reported event passes through here, so the name is compared and only the
        // first-level report is counted.
        reportToken = KestroAnalytics::KesAnalyticsController::EventReported.Add([this](std::string e) {
            if (e == "FirstLevelCompleted") ++firstLevelReports;
        });
        confettiToken = UI::ConfettiBehaviour::LaunchBegin.Add([this] { ++confetti; });
    }
    // The subscriptions go first, while the fixture and the runtime still exist. The assets
    // directory is put back because a derived fixture points it at a temporary copy, which later
    // tests must not read from.
    void TearDown() override {
        InGameController::GameStarted.Remove(tokens[0]);
        InGameController::GameEnded.Remove(endedToken);
        LevelBehaviour::Completed.Remove(completedToken);
        KestroAnalytics::KesAnalyticsController::EventReported.Remove(reportToken);
        UI::ConfettiBehaviour::LaunchBegin.Remove(confettiToken);
        engine::Resources::SetAssetsDirectory(engine::BuiltAssetsDirectory());
        PrefsRuntimeTest::TearDown();
    }

    // Afterwards 1.1 s have passed: the level has started, the fade has lifted and the drag hint
    // is waiting. A failed assertion in here leaves only this helper, not the calling test, which
    // then fails on its own checks.
    void Boot() {
        ASSERT_TRUE(engine::Resources::LoadSceneFile("Scenes/Game")) << log.Dump();
        StepSeconds(0.1);  // offline, the boot gate opens about one fixed step after the first frame
        StepSeconds(1.0);
    }
    // The parameters are read only when the view is alive; with no panel navigation or no living
    // view the answer is an empty name, so a comparison fails instead of crashing.
    std::string ActivePanel() const {
        auto* panels = Nav::Panel();
        return panels && panels->ActiveView.IsAlive() ? panels->ActiveParams->ContentType : "";
    }
    // Needs a loaded scene, since the controller instance is used unchecked. Only the level may be
    // absent, which gives an empty name.
    std::string CurrentLevelName() const {
        auto* level = InGameController::Instance()->CurrentLevel();
        return level ? level->Name() : "";
    }
    // The dynamic cast gives null both when no view is open and when another panel is, so callers
    // test the result before using it.
    UI::GameOverPanel* GameOver() const {
        return dynamic_cast<UI::GameOverPanel*>(Nav::Panel()->ActiveView.Get());
    }
    /// Expects the main camera to show this point well inside the screen's edges.
    static void ExpectInView(engine::Vector3 world) {
        engine::Vector3 screen = engine::Camera::main()->WorldToScreenPoint(world);
        // The depth is checked as well because a point behind the camera can still project to x
        // and y inside the screen.
        EXPECT_GT(screen.z, 0);
        // The margins are a tenth of the width and 15% of the height: on a screen 1000 wide and
        // 1000 high, x must lie between 100 and 900 and y between 150 and 850.
        EXPECT_GT(screen.x, 0.1f * engine::Screen::Width());
        EXPECT_LT(screen.x, 0.9f * engine::Screen::Width());
        EXPECT_GT(screen.y, 0.15f * engine::Screen::Height());
        EXPECT_LT(screen.y, 0.85f * engine::Screen::Height());
    }
    /// Ends the match of the current level and claims the reward; returns the reward.
    int PlayOut(bool success) {
        TutorialController::Instance()->StopActiveTutorial();  // the drag gesture
        // The hint notices the stop at its next check, and that starts the match. Without this
        // step the match would be completed before it had begun.
        Step();
        // The cast is unchecked, so this works only while a level is loaded and its behaviour is a
        // BumpaLevelBehaviour.
        auto* level =
            static_cast<Behaviours::BumpaLevelBehaviour*>(InGameController::Instance()->CurrentLevel());
        level->MatchController()->CompleteMatch(success);
        // Completion comes 2 s after the match ends and the panel 1 s later, so 3.5 s leaves half
        // a second to spare.
        StepSeconds(3.5);
        UI::GameOverPanel* panel = GameOver();
        // No panel is told apart from a reward by -1, which fails the callers that check for at
        // least 0 or 100.
        if (!panel) return -1;
        // Read before the claim, while this panel is still the open view; the claim leads on to
        // the next level.
        int reward = panel->CurrentParams()->EarnedCoin;
        // The panel's drop takes 0.35 s and its pop-up 0.2 s, and a claim before they end is
        // refused. 0.6 s is just past that sum of 0.55 s.
        StepSeconds(0.6);  // the pop-up
        panel->OnClaimButtonClicked();
        StepSeconds(3.5);  // the coins fly, then the panel reports
        StepSeconds(1.5);  // the next level behind the fade
        return reward;
    }

    // Holds the GameStarted token alone, which is why the tear-down removes element 0.
    std::vector<engine::EventToken> tokens;
    engine::EventToken endedToken, completedToken, reportToken, confettiToken;
    int started = 0, completed = 0, firstLevelReports = 0, confetti = 0;
    // Keeps the success flag of each GameEnded in order, so a test can compare the whole history,
    // such as a win followed by a loss.
    std::vector<bool> ended;
};

// One long test, because each stage starts from the state the one before it left. The waits come
// in pairs just short of and just past each expected moment, so an event that comes too early
// fails as surely as one that comes too late.
TEST_F(GameFlowTest, TheLevelLoopRunsEndToEndOnTheEngineClock) {
    // The scene is loaded directly instead of through Boot, so that the state before the first
    // frame and between the boot's stages can be checked.
    ASSERT_TRUE(engine::Resources::LoadSceneFile("Scenes/Game")) << log.Dump();
    EXPECT_EQ(ActivePanel(), "LoadingPanel");
    EXPECT_FALSE(log.Contains("Begin TRANSITION")) << "the game waits on the boot gate";
    StepSeconds(0.1);  // no GM settings: the offline path opens the gate about one fixed step in
    EXPECT_TRUE(log.Contains("Begin TRANSITION")) << log.Dump();
    EXPECT_TRUE(GameController::IsInitialized());
    EXPECT_EQ(started, 0) << "the level is set up behind the covered screen";
    StepSeconds(0.4);
    EXPECT_EQ(started, 1);
    ASSERT_NE(KestroGM::KesGm::PlayerProgress(), nullptr);
    EXPECT_TRUE(KestroGM::KesGm::PlayerProgress()->IsRunning("L001")) << "the level's progress step runs";
    EXPECT_TRUE(log.Contains("End TRANSITION"));
    EXPECT_EQ(CurrentLevelName(), "Level_Meadow");
    // The item templates stand on their origin: the scene places them on the platform, not at the height
    // a model centred on its origin would need.
    auto* spawner = LevelObjects::SpawnController::Instance();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(spawner->GetInteractables(true).empty());
    for (auto* item : spawner->GetInteractables(true)) EXPECT_FLOAT_EQ(item->transform().Position().y, 0);
    // 0x8F is 143 and 0xD3 is 211, so red is about 0.56 and green about 0.83, with full blue and
    // alpha.
    EXPECT_EQ(RenderSettings::Skybox, engine::Color(0x8F / 255.0f, 0xD3 / 255.0f, 1.0f, 1.0f));
    StepSeconds(0.6);
    EXPECT_EQ(ActivePanel(), "InGamePanel");
    EXPECT_FALSE(CrossfadeBehaviour::Instance()->gameObject().ActiveSelf()) << "the fade has lifted";
    auto* hint = TutorialController::Instance()->ActiveTutorial();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->gameObject().ActiveInHierarchy());
    EXPECT_EQ(hint->Text->GetText(), "Drag To Move");
    EXPECT_FALSE(InputController::Instance()->JoyStickActive());
    EXPECT_EQ(scene().FindFirstActive<CameraController>()->ActiveCameraType(), CameraType::StartCamera);

    // The drag gesture starts the match; its end completes the level 2 s of real time later, even with
    // the game stopped, and the panel comes 1 s of game time after that.
    TutorialController::Instance()->StopActiveTutorial();
    Step();  // the hint closes at its next check
    EXPECT_TRUE(log.Contains("Match started"));
    auto* level = static_cast<Behaviours::BumpaLevelBehaviour*>(InGameController::Instance()->CurrentLevel());
    // Stopping game time separates the two waits: the one for completion has to go on, the one for
    // the panel has to stand still.
    clock().SetTimeScale(0);
    level->MatchController()->CompleteMatch(true);
    // Checked without a step in between: the confetti and the change to the finish camera happen
    // inside CompleteMatch itself.
    EXPECT_EQ(confetti, 1);
    EXPECT_EQ(scene().FindFirstActive<CameraController>()->ActiveCameraType(), CameraType::FinishCamera);
    // 1.9 s and then 2.1 s lie on either side of the 2 s delay, with the time scale still at 0.
    StepSeconds(1.9);
    EXPECT_EQ(completed, 0);
    StepSeconds(0.2);
    EXPECT_EQ(completed, 1);
    StepSeconds(3.0);
    EXPECT_FALSE(log.Contains("GameoverPanel")) << "game time stands still";
    clock().SetTimeScale(1);
    // Game time has only now begun to run again, so 0.9 s is short of the panel's delay of 1 s and
    // the next 0.2 s passes it.
    StepSeconds(0.9);
    EXPECT_FALSE(log.Contains("GameoverPanel"));
    StepSeconds(0.2);
    EXPECT_TRUE(log.Contains("GameoverPanel"));
    StepSeconds(0.1);
    UI::GameOverPanel* panel = GameOver();
    ASSERT_NE(panel, nullptr) << ActivePanel();
    int reward = panel->CurrentParams()->EarnedCoin;
    EXPECT_GE(reward, 100);
    EXPECT_LE(reward, 199);
    ASSERT_NE(panel->MultipliedAmountText(), nullptr);
    // Rewards here stay below 200, so the short form is the plain number; abbreviation shows only
    // in larger amounts such as 12.3K.
    EXPECT_EQ(panel->MultipliedAmountText()->GetText(), std::to_string(reward)) << "the short form";
    // The end of the match is not yet the end of the game: GameEnded waits until the reward has
    // been claimed and the panel has reported.
    EXPECT_TRUE(ended.empty());

    StepSeconds(0.6);  // the pop-up
    panel->OnClaimButtonClicked();
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), 0) << "credited when the first coin arrives";
    StepSeconds(1.8);
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), reward);
    EXPECT_TRUE(ended.empty());
    // 3.3 s after the claim the panel has reported, and that one report ends the game, raises the
    // player's level and begins the second transition.
    StepSeconds(1.5);
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_FALSE(KestroGM::KesGm::PlayerProgress()->IsRunning("L001")) << "stopped with the game's end";
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 2);
    EXPECT_EQ(firstLevelReports, 1);
    EXPECT_TRUE(PlayerData::Instance().FirstLevelCompleted());
    EXPECT_EQ(log.Count("Begin TRANSITION"), 2);
    StepSeconds(1.5);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(CurrentLevelName(), "Level_Desert");
    // The finished level must be gone or inactive by the time the next one plays; otherwise two
    // would be found here.
    EXPECT_EQ(scene().FindAllActive<LevelBehaviour>().size(), 1u) << "one level at a time";

    // A lost level is played again; the first-level report stays single.
    int lossReward = PlayOut(false);
    EXPECT_GE(lossReward, 100);
    // The loss is added behind the win, while the player's level and the current level stay as
    // they were. Only the coins grow, by the loss's own reward.
    EXPECT_EQ(ended, (std::vector<bool>{true, false}));
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 2);
    EXPECT_EQ(CurrentLevelName(), "Level_Desert");
    EXPECT_EQ(PlayerData::Instance().CurrencyAmount(), reward + lossReward);
    EXPECT_EQ(firstLevelReports, 1);
    EXPECT_EQ(confetti, 1) << "no confetti for a loss";
}

// The confetti of the shipped scene has to reach the player's eyes: particles on both halves of the
// screen, in front of the camera, while the level finishes.
TEST_F(GameFlowTest, AWonLevelThrowsConfettiIntoViewFromBothSidesAndALostOneNone) {
    Boot();
    // Counts the living particles that would be visible, with the left half of the screen in first
    // and the right half in second.
    auto onScreen = [] {
        std::pair<int, int> leftRight{0, 0};
        engine::Camera* camera = engine::Camera::main();
        // Without a main camera both counts are zero, which fails the won round.
        if (!camera) return leftRight;
        for (engine::ParticleEffect* effect : engine::ParticleEffect::Active())
            for (const engine::Particle& p : effect->Particles()) {
                engine::Vector3 at = camera->WorldToScreenPoint(p.position);
                // Drops particles behind the camera, whose x could still look valid, and those
                // above or below the screen.
                if (at.z <= 0 || at.y < 0 || at.y > engine::Screen::Height()) continue;
                // The midline belongs to the right half: on a screen 540 wide, 269 counts left,
                // 270 counts right, and -1 or 541 count for neither.
                if (at.x >= 0 && at.x < engine::Screen::Width() / 2.0f) ++leftRight.first;
                if (at.x >= engine::Screen::Width() / 2.0f && at.x <= engine::Screen::Width())
                    ++leftRight.second;
            }
        return leftRight;
    };
    // The loss is played first, so no particle of an earlier win can disturb its count of zero.
    // The steps are those of PlayOut, written out because the screen has to be looked at halfway.
    for (bool success : {false, true}) {
        SCOPED_TRACE(success ? "won" : "lost");
        TutorialController::Instance()->StopActiveTutorial();
        Step();
        auto* level =
            static_cast<Behaviours::BumpaLevelBehaviour*>(InGameController::Instance()->CurrentLevel());
        level->MatchController()->CompleteMatch(success);
        StepSeconds(1.2);  // the finish camera has settled and both batches have flown
        auto [left, right] = onScreen();
        if (success) {
            EXPECT_GT(left, 40);
            EXPECT_GT(right, 40);
        } else {
            EXPECT_EQ(left + right, 0);
        }
        // With the 1.2 s above this makes the 3.5 s after which the panel is open.
        StepSeconds(2.3);
        UI::GameOverPanel* panel = GameOver();
        ASSERT_NE(panel, nullptr) << ActivePanel();
        StepSeconds(0.6);
        panel->OnClaimButtonClicked();
        // Covers the coins' flight, the panel's report and the next level's start, so the second
        // round finds a fresh hint and match.
        StepSeconds(5.0);
    }
}

// The first level is a long, narrow platform: wherever she stands on it, near an end or a side, the
// follow shot keeps the girl well inside the screen (aiming inward at the rim must not aim her out).
TEST_F(GameFlowTest, TheFollowShotKeepsThePlayerInViewAnywhereOnALongPlatform) {
    Boot();
    TutorialController::Instance()->StopActiveTutorial();
    Step();
    auto* level = static_cast<Behaviours::BumpaLevelBehaviour*>(InGameController::Instance()->CurrentLevel());
    engine::Transform* platform = level->transform().Find("Platform");
    ASSERT_NE(platform, nullptr);
    engine::Vector3 size = platform->LossyScale();
    // Guards the premise: on a short platform the camera would hardly have to move, and the test
    // would prove little.
    ASSERT_GT(size.z, 2 * size.x) << "the first level is a long platform";
    auto* player = level->MatchController()->Player();
    ASSERT_NE(player, nullptr);
    // The height is kept for every position, since only x and z are moved across the surface.
    float y = player->transform().Position().y;
    // u and v are fractions of the width and length measured from the centre, so 0.5 would be the
    // rim. On a platform 20 long, v = -0.45 is 9 units back from the middle. The first pair is
    // spelled out to fix the type for the others.
    for (auto [u, v] : {std::pair{0.0f, -0.45f}, {0.4f, 0.0f}, {-0.4f, 0.3f}, {0.0f, 0.45f}}) {
        SCOPED_TRACE(testing::Message() << "at " << u << ", " << v << " of the platform");
        // The offsets follow the platform's own axes, so the positions stay on it even if a level
        // turns it.
        engine::Vector3 at =
            platform->Position() + platform->Right() * (u * size.x) + platform->Forward() * (v * size.z);
        player->transform().SetPosition({at.x, y, at.z});
        // Gives the follow camera time to settle; straight after the jump it would still be on its
        // way.
        StepSeconds(1.5);
        ExpectInView(player->transform().Position());
    }
}

// The opening shot stands over the player wherever the level starts her: at the end of the first level's
// long strip, and anywhere else she might stand while the drag hint waits; near the platform's middle it
// keeps its configured place.
TEST_F(GameFlowTest, TheStartShotFramesThePlayerWhereverSheStarts) {
    Boot();
    auto* cameras = scene().FindFirstActive<CameraController>();
    ASSERT_EQ(cameras->ActiveCameraType(), CameraType::StartCamera);
    engine::Ref<engine::VirtualCamera> start;
    // The lookup may succeed and still yield an empty reference, so both are required.
    ASSERT_TRUE(cameras->VirtualCameras().TryGetValue(CameraType::StartCamera, start) && start);
    auto* level = static_cast<Behaviours::BumpaLevelBehaviour*>(InGameController::Instance()->CurrentLevel());
    engine::Transform* platform = level->transform().Find("Platform");
    ASSERT_NE(platform, nullptr);
    engine::Vector3 size = platform->LossyScale();
    auto* player = level->MatchController()->Player();
    ASSERT_NE(player, nullptr);
    engine::Vector3 home = player->transform().Position();
    // Guards the premise that the start lies more than 40% of the length from the middle: on a
    // strip 20 long, more than 8 units towards lower z.
    ASSERT_LT(home.z, platform->Position().z - 0.4f * size.z) << "she starts at the near end of the strip";
    {
        // The braces end this label with the single check, so it does not appear in failures of
        // the loop below.
        SCOPED_TRACE("where the level starts her");
        ExpectInView(player->transform().Position());
    }
    for (auto [u, v] : {std::pair{0.0f, 0.0f}, {0.4f, -0.45f}, {-0.4f, -0.2f}, {0.4f, 0.3f}, {0.0f, 0.45f}}) {
        SCOPED_TRACE(testing::Message() << "at " << u << ", " << v << " of the platform");
        engine::Vector3 at =
            platform->Position() + platform->Right() * (u * size.x) + platform->Forward() * (v * size.z);
        player->transform().SetPosition({at.x, home.y, at.z});
        // A single step is enough here, unlike the follow shot: the start shot has to stand right
        // in the very next frame.
        Step();
        ExpectInView(player->transform().Position());
        // The comparison with 0 is exact because the values are the literals of the list above,
        // not results of a calculation.
        if (u == 0 && v == 0) {
            engine::Vector3 shot = start->transform().Position();
            EXPECT_NEAR(shot.x, 0, 1e-4f);
            EXPECT_NEAR(shot.y, 20, 1e-4f);
            EXPECT_NEAR(shot.z, -17, 1e-4f) << "in the middle the shot stands where the scene puts it";
        }
    }
    EXPECT_EQ(cameras->ActiveCameraType(), CameraType::StartCamera) << "the drag hint still waits";
}

// A chosen level is played by every match, whatever the player's level; the stress level plays in the
// real game with all of its enemies.
TEST_F(GameFlowTest, AChosenLevelIsPlayedByEveryMatch) {
    // The name is given without the Level_ prefix and has to be set before the boot, which creates
    // the first level.
    ASSERT_TRUE(InGameController::SetLevelOverride("Glacier"));
    Boot();
    EXPECT_EQ(CurrentLevelName(), "Level_Glacier");
    PlayOut(true);
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 2);
    // The win has raised the player's level to 2, which would normally bring up the desert level,
    // so this shows that the choice outranks the list.
    EXPECT_EQ(CurrentLevelName(), "Level_Glacier") << "the list's second level is not played";
    EXPECT_EQ(started, 2);

    // A new runtime does not reset the static flags, so they are cleared before the second boot;
    // otherwise it would not wait for its gate.
    Relaunch();
    GameController::SetIsInitialized(false);
    KestroGM::KesGmControllerBase::SetIsInitialized(false);
    ASSERT_TRUE(InGameController::SetLevelOverride("Stress"));
    Boot();
    ASSERT_EQ(CurrentLevelName(), "Level_Stress") << log.Dump();
    auto* level = static_cast<Behaviours::BumpaLevelBehaviour*>(InGameController::Instance()->CurrentLevel());
    EXPECT_EQ(level->MatchController()->ActiveEnemies().size(), 100u);
}

TEST(LevelNames, OnlyPlainNamesOfExistingFilesAreLevels) {
    // A name becomes part of a resource path: Meadow leads to Levels/Level_Meadow. Separators,
    // dots, colons and blanks are therefore refused, while letters, digits, underscore and hyphen
    // pass.
    for (const char* bad : {"", "../Level_Meadow", "a/b", "Me adow", "..", "C:x", "Meadow.json"})
        EXPECT_FALSE(InGameController::IsPlainLevelName(bad)) << bad;
    for (const char* good : {"Meadow", "Stress", "Level_2-b"})
        EXPECT_TRUE(InGameController::IsPlainLevelName(good));
    // A refused name must not be left behind as the override, or the next match would try to load
    // it.
    EXPECT_FALSE(InGameController::SetLevelOverride("../x"));
    EXPECT_EQ(InGameController::LevelOverride(), "");
    std::vector<std::string> names = InGameController::AvailableLevels();
    // A lower bound, so adding levels does not break the test; the count of exactly 1 below shows
    // that none is listed twice.
    EXPECT_GE(names.size(), 13u);
    for (const char* name : {"Meadow", "Stress", "Summit"})
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
}

// The first-level report hangs on the first game end, not on the first win: the loss uses it up
// without raising the player's level, and the later win adds none.
TEST_F(GameFlowTest, TheFirstGameEndIsReportedEvenWhenItIsALoss) {
    Boot();
    PlayOut(false);
    EXPECT_EQ(firstLevelReports, 1);
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 1);
    EXPECT_EQ(CurrentLevelName(), "Level_Meadow");
    PlayOut(true);
    EXPECT_EQ(firstLevelReports, 1);
    EXPECT_EQ(PlayerData::Instance().PlayerLevel(), 2);
}

// The index is the player's level less one, modulo the count and never negative: level 11 of 10
// gives 0, and level 0 of 3 gives 2, because -1 wraps to the end.
TEST(LevelIndex, PlayerLevelsCycleThroughTheListInOrder) {
    struct Case {
        // The extreme levels show that the subtraction must not overflow. INT32_MIN less one is
        // -2147483649, which is divisible by 3 and gives 0; wrapped round to INT32_MAX it would
        // give 1.
        int playerLevel, count, index;
    } cases[] = {{1, 10, 0},
                 {10, 10, 9},
                 {11, 10, 0},
                 {12, 10, 1},
                 {1, 3, 0},
                 {3, 3, 2},
                 {4, 3, 0},
                 {7, 1, 0},
                 {0, 3, 2},
                 {INT32_MIN, 3, 0},
                 {INT32_MIN + 2, 3, 2},
                 {INT32_MAX, 3, 0},
                 {INT32_MIN, 1, 0}};
    for (auto c : cases)
        EXPECT_EQ(InGameController::LevelIndex(c.playerLevel, c.count), c.index)
            << c.playerLevel << " of " << c.count;
}

// The event is raised on every change of the flag, in both directions, while a deferred action
// runs once and is then forgotten. False, true, false, true makes three changes, yet early runs
// only at the first true.
TEST_F(GameFlowTest, DoAfterInitializedRunsAtOnceOrExactlyOnceOnReadiness) {
    int raised = 0, early = 0, late = 0;
    auto t = GameController::Initialized.Add([&](bool) { ++raised; });
    GameController::DoAfterInitialized([&] { ++early; });
    GameController::SetIsInitialized(false);
    EXPECT_EQ(raised, 0) << "the same value raises nothing";
    GameController::SetIsInitialized(true);
    GameController::SetIsInitialized(false);
    GameController::SetIsInitialized(true);
    EXPECT_EQ(early, 1);
    // The flag is already true, so the action runs inside this call and needs no further change.
    GameController::DoAfterInitialized([&] { ++late; });
    EXPECT_EQ(late, 1);
    EXPECT_EQ(raised, 3);
    // The handler refers to a local variable, so it must not outlive this function.
    GameController::Initialized.Remove(t);
}

TEST_F(GameFlowTest, PauseAndQuitSaveResumeDoesNotAndTheNextLaunchContinues) {
    Boot();
    // The reference is used again after the relaunch, so it relies on the instance outliving the
    // runtime.
    auto& data = PlayerData::Instance();
    data.SetCurrencyAmount(40);
    runtime->SetPaused(true);
    // Read from the stored data instead of from PlayerData, which would show the new amount
    // whether or not it had been saved.
    EXPECT_EQ(OnDisk()->GetInt("CurrencyAmount"), 40);
    data.SetCurrencyAmount(50);
    runtime->SetPaused(false);
    EXPECT_EQ(OnDisk()->GetInt("CurrencyAmount"), 40) << "resuming saves nothing";
    PlayOut(true);
    runtime->NotifyQuit();
    EXPECT_EQ(OnDisk()->GetInt("PlayerLevel"), 2);

    Relaunch();
    // Puts the defaults back in memory, so that whatever the second launch shows can only have
    // come from the store.
    PlayerData::Stats() = PlayerData::DefaultStats();
    KestroGM::KesGmControllerBase::SetIsInitialized(false);
    GameController::SetIsInitialized(false);
    Boot();
    EXPECT_EQ(CurrentLevelName(), "Level_Desert") << "the second launch starts from the saved level";
    // The 50 coins set before the win plus a reward of at least 100.
    EXPECT_GE(data.CurrencyAmount(), 150);
}

// Loading keeps a stored value as it is, outside the stat's bounds too: whatever a damaged or edited store
// holds, a launch must boot and play a level.
TEST_F(GameFlowTest, StoredStatsAtTheirExtremesBootAndPlayALevel) {
    struct Case {
        int32_t level, coins, league, position;
        // The level after one win. INT32_MIN and 0 both end at the lowest level, 1, and INT32_MAX
        // stays where it is instead of wrapping to a negative number.
        int32_t levelAfter;
    } cases[] = {
        {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 1},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {0, -1, -2, 0, 1},
    };
    for (const auto& c : cases) {
        // Written straight to the preferences, because PlayerData's setters would bring the values
        // within bounds first.
        engine::Preferences::SetInt("PlayerLevel", c.level);
        engine::Preferences::SetInt("CurrencyAmount", c.coins);
        engine::Preferences::SetInt("LeaderboardLeagueTypeIndex", c.league);
        engine::Preferences::SetInt("LeaderboardPosition", c.position);
        engine::Preferences::SetInt("FirstLevelCompleted", INT32_MIN);
        // The values have to reach the store before the relaunch, which reads them back from
        // there.
        ASSERT_TRUE(engine::Preferences::Save());
        Relaunch();
        PlayerData::Stats() = PlayerData::DefaultStats();
        KestroGM::KesGmControllerBase::SetIsInitialized(false);
        GameController::SetIsInitialized(false);
        Boot();
        ASSERT_FALSE(CurrentLevelName().empty()) << c.level << "\n" << log.Dump();
        // PlayOut returns -1 when no panel came, so this also proves that the match could be
        // finished.
        ASSERT_GE(PlayOut(true), 0) << c.level;
        EXPECT_EQ(PlayerData::Instance().PlayerLevel(), c.levelAfter);
        // A reward on top of INT32_MAX must not wrap below zero, and a negative balance must be
        // lifted to at least zero.
        EXPECT_GE(PlayerData::Instance().CurrencyAmount(), 0) << c.coins;
        runtime->NotifyQuit();
    }
}

// Boots from a copy of the assets in the test's own directory, so the scene and the levels can be
// altered without touching the built files.
class MissingLevelTest : public GameFlowTest {
protected:
    void UseLevelList(const nlohmann::json& list) {
        fs::path assets = dir / "assets";
        // This copy refuses to overwrite existing files, so an earlier copy has to be deleted
        // before the method is called again.
        fs::copy(engine::BuiltAssetsDirectory(), assets, fs::copy_options::recursive);
        nlohmann::json scene = nlohmann::json::parse(std::ifstream(assets / "Scenes/Game.json"));
        for (auto& o : scene["objects"])
            if (o.contains("components"))
                for (auto& c : o["components"])
                    if (c["type"] == "InGameController") c["fields"]["_levelList"] = list;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before anything loads it.
        std::ofstream(assets / "Scenes/Game.json") << scene.dump(2);
        // A level whose match could never end: nobody to eliminate.
        nlohmann::json level = nlohmann::json::parse(std::ifstream(assets / "Levels/Level_Meadow.json"));
        for (auto& c : level["components"])
            if (c["type"] == "CharacterSpawner") c["fields"]["_spawnPoints"] = nlohmann::json::array();
        std::ofstream(assets / "Levels/Level_NoRivals.json") << level.dump(2);
        // Comes last, when every altered file is in place; from here on resources are read from
        // the copy.
        engine::Resources::SetAssetsDirectory(assets);
    }
};

TEST_F(MissingLevelTest, AnEmptyListAMissingResourceOrALevelWithoutEnemiesIsNamedAndTheLoadingPanelStays) {
    struct Case {
        // Braces around a name make an array of one level. The empty list is written as
        // json::array() because empty braces would not give an array.
        nlohmann::json list;
        const char* expected;
    } cases[] = {
        {nlohmann::json::array(), "the level list is empty"},
        {{"Nowhere"}, "no resource at the path 'Levels/Level_Nowhere'"},
        {{"NoRivals"}, "Levels/Level_NoRivals.json has no enemy spawn point"},
    };
    for (auto& c : cases) {
        UseLevelList(c.list);
        // Keeps a message of the previous round from satisfying this one.
        log.Clear();
        Boot();
        EXPECT_TRUE(log.Contains(LogType::Error, c.expected)) << log.Dump();
        EXPECT_EQ(ActivePanel(), "LoadingPanel");
        EXPECT_EQ(started, 0);
        EXPECT_TRUE(log.Contains("End TRANSITION")) << "the screen is uncovered so the panel shows";
        Relaunch();
        // The copy is removed only once the old runtime is gone, and before the next round copies
        // to the same place.
        fs::remove_all(dir / "assets");
        KestroGM::KesGmControllerBase::SetIsInitialized(false);
        GameController::SetIsInitialized(false);
    }
}

TEST_F(GameFlowTest, ASecondOverlayGoesAndTheUncoveringFadeScalesWithAlpha) {
    // Both fades last 1 s and the image has an alpha of 0.8, so a fade scaled by alpha can be told
    // from one that always takes its full time.
    auto make = [](const char* name) {
        engine::GameObject* o = engine::GameObject::Create(name);
        auto* image = o->AddComponent<engine::Image>();
        image->SetColor({0, 0, 0, 0.8f});
        auto* fade = o->AddComponent<CrossfadeBehaviour>();
        fade->CrossfadeIn = 1.0f;
        fade->CrossfadeOut = 1.0f;
        return fade;
    };
    CrossfadeBehaviour* first = make("First");
    CrossfadeBehaviour* second = make("Second");
    // A tracked reference instead of the raw pointer, because it can still be asked whether the
    // object lives after it has been destroyed.
    engine::Ref<engine::GameObject> secondObject(&second->gameObject());
    EXPECT_EQ(CrossfadeBehaviour::Instance(), first);
    EXPECT_FALSE(first->gameObject().ActiveSelf()) << "hidden until the first transition";
    // The surplus overlay is not gone as soon as it is created; its removal is complete only after
    // a frame.
    Step();
    EXPECT_FALSE(secondObject.IsAlive());

    bool covered = false, uncovered = false;
    first->BeginTransition([&] { covered = true; });
    StepSeconds(1.05);
    ASSERT_TRUE(covered);
    EXPECT_FLOAT_EQ(first->GetComponent<engine::Image>()->GetColor().a, 0.8f) << "the object's own colour";
    first->EndTransition([&] { uncovered = true; });
    // Uncovering takes 0.8 x 1 s = 0.8 s, so it is unfinished at 0.75 s and done at 0.85 s. A fade
    // that ignored alpha would still be running then.
    StepSeconds(0.75);
    EXPECT_FALSE(uncovered) << "0.8 of CrossfadeOut";
    StepSeconds(0.1);
    EXPECT_TRUE(uncovered);
    EXPECT_FALSE(first->gameObject().ActiveSelf());
}

TEST_F(GameFlowTest, EveryShippedLevelAndTemplateLoads) {
    for (auto& entry : fs::recursive_directory_iterator(engine::BuiltAssetsDirectory())) {
        if (entry.path().extension() != ".json") continue;
        // Turns a file into the key it is loaded by: Levels/Level_Meadow.json becomes
        // Levels/Level_Meadow.
        std::string path =
            fs::relative(entry.path(), engine::BuiltAssetsDirectory()).replace_extension().string();
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the path begins with the folder.
        if (path.rfind("Scenes/", 0) == 0 || path.rfind("Settings/", 0) == 0) continue;
        if (path.rfind("flags/", 0) == 0) {  // a sprite atlas's index, not a template
            EXPECT_FALSE(engine::SpriteAtlas::Load(path).empty()) << path << "\n" << log.Dump();
            continue;
        }
        if (path.rfind("Animations/", 0) == 0) continue;  // clips, read by the controllers that name them
        if (path.rfind("Animators/", 0) == 0) {
            EXPECT_NE(engine::AnimatorController::Load(path), nullptr) << path << "\n" << log.Dump();
            continue;
        }
        EXPECT_NE(engine::Resources::Load(path), nullptr) << path << "\n" << log.Dump();
    }
    // A load can report an error and still return an object, so the log is checked as well as the
    // results.
    EXPECT_FALSE(log.Contains(LogType::Error, "")) << log.Dump();
}

}  // namespace
