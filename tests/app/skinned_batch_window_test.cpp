// The bodies of the stress level drawn in batches look as they looked when each body was its own draw:
// the batching was checked against a picture from that renderer; since the name labels got their plates
// the kept picture is the batched frame of that same scene, so any later change to how bodies are drawn
// shows here, within a small tolerance for the rounding of a different but equal matrix product.
// BUMPA_WRITE_REFERENCE=1 writes the picture anew (only after a change that is meant to change the look).
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/window_fixture.h"
#include "engine/animation/animator.h"
#include "engine/core/random.h"
#include "engine/core/temp_dir.h"
#include "engine/prefs/preferences.h"
#include "engine/resources/resources.h"
#include "framework/gm/kes_gm_controller_base.h"
#include "game/data/player_data.h"
#include "game/flow/game_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/game_components.h"

namespace fs = std::filesystem;
using namespace Game::Scripts;

namespace {

const fs::path kReference = fs::path(BUMPA_TEST_DATA_DIR) / "stress_level_bodies.png";

/// Every second pixel each way, averaged: small enough to keep, fine enough to see a limb.
std::vector<uint8_t> HalfSize(const window_testing::Capture& c, int& w, int& h) {
    w = c.width / 2, h = c.height / 2;
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += c.rgba[(size_t(2 * y + dy) * size_t(c.width) + size_t(2 * x + dx)) * 4 + k];
                out[(size_t(y) * size_t(w) + size_t(x)) * 3 + k] = uint8_t((sum + 2) / 4);
            }
    return out;
}

class SkinnedBatchWindowTest : public window_testing::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (!app) return;
        dir = engine::MakeTempDir("bumpa-bodies");
        ASSERT_FALSE(dir.empty());
        engine::Preferences::Open(dir / engine::Preferences::kFileName);
        engine::Random::Seed(3);
        RegisterGameComponents();
        Models::PlayerData::Stats() = Models::PlayerData::DefaultStats();
        Controllers::GameController::SetIsInitialized(false);
        KestroGM::KesGmControllerBase::SetIsInitialized(false);
        Controllers::InGameController::SetLevelOverride("Stress");
    }
    void TearDown() override {
        if (app) {
            app->ResetRuntime();
            engine::Preferences::Close();
            fs::remove_all(dir);
        }
        Controllers::InGameController::SetLevelOverride("");
        WindowFixture::TearDown();
    }
    fs::path dir;
};

TEST_F(SkinnedBatchWindowTest, TheStressLevelsBodiesLookAsTheyDidDrawnOneByOne) {
    ASSERT_TRUE(engine::Resources::LoadSceneFile("Scenes/Game"));
    Frames(120);  // the level is up, the fade has lifted, the bodies stand in their idle pose
    // Every body in a pose of its own, so a body drawn with another's bones shows.
    auto animators = app->runtime().scene().FindAllActive<engine::Animator>();
    ASSERT_GT(animators.size(), 50u);
    const char* poses[] = {"Run", "Flight", "FallDown", "SatOn", "Landing"};
    for (size_t i = 0; i < animators.size(); ++i) animators[i]->Play(poses[i % 5], float(i % 7) / 7.0f);
    Frames(1);
    int w = 0, h = 0;
    std::vector<uint8_t> now = HalfSize(Shot(), w, h);
    if (const char* write = std::getenv("BUMPA_WRITE_REFERENCE"); write && *write == '1') {
        ASSERT_NE(stbi_write_png(kReference.c_str(), w, h, 3, now.data(), w * 3), 0);
        GTEST_SKIP() << "wrote " << kReference;
    }
    int rw = 0, rh = 0, channels = 0;
    uint8_t* ref = stbi_load(kReference.c_str(), &rw, &rh, &channels, 3);
    ASSERT_NE(ref, nullptr) << "no reference picture at " << kReference;
    std::vector<uint8_t> kept(ref, ref + size_t(rw) * size_t(rh) * 3);
    stbi_image_free(ref);
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    size_t off = 0, far = 0;
    for (size_t i = 0; i < now.size(); i += 3) {
        int worst = 0;
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(now[i + k]) - int(kept[i + k])));
        off += worst > 6;
        far += worst > 48;
    }
    size_t pixels = now.size() / 3;
    EXPECT_LT(off, pixels / 200) << "pixels that differ a little: " << off << " of " << pixels;
    EXPECT_LT(far, pixels / 1000) << "pixels that differ a lot: " << far << " of " << pixels;
}

}  // namespace
