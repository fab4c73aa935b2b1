#pragma once
// The shipped game scene in the shared test window, with its preference store in a fresh temporary folder
// and the game's process state as at a first launch.
#include <filesystem>

#include "app/window_fixture.h"
#include "engine/prefs/preferences.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "game/data/player_data.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/game_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/game_components.h"
#include "support/temp_dir.h"

namespace window_testing {

/// The game scene of the shipped assets with its preference store in a fresh temporary folder.
class GameSceneWindowTest : public window_testing::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (!app) return;
        dir = testing_support::MakeTempDir("bumpa-window");
        ASSERT_FALSE(dir.empty());
        engine::Preferences::Open(dir / engine::Preferences::kFileName);
        Game::Scripts::RegisterGameComponents();
        Game::Scripts::Models::PlayerData::Stats() = Game::Scripts::Models::PlayerData::DefaultStats();
        Game::Scripts::Controllers::GameController::SetIsInitialized(false);
        KestroGM::KesGmControllerBase::SetIsInitialized(false);
        KestroAnalytics::KesAnalyticsController::ResetFirstLevelCompleted();
    }
    void TearDown() override {
        if (app) {
            app->ResetRuntime();  // the game's quit saves into the store, so the store closes after it
            engine::Preferences::Close();
            std::filesystem::remove_all(dir);
        }
        WindowFixture::TearDown();
    }

    void Boot() { ASSERT_TRUE(engine::Resources::LoadSceneFile("Scenes/Game")); }
    /// Boots and runs until the level is up and the fade has lifted.
    void BootToLevel() {
        Boot();
        Frames(90);
        ASSERT_NE(Game::Scripts::Controllers::InGameController::Instance()->CurrentLevel(), nullptr);
        ASSERT_FALSE(Game::Scripts::Behaviours::CrossfadeBehaviour::Instance()->gameObject().ActiveSelf());
    }
    template <class T>
    T* Find() const {
        return app->runtime().scene().FindFirstActive<T>();
    }

    std::filesystem::path dir;
};

}  // namespace window_testing
