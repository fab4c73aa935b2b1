// What the player hears and feels of a match, headless: the vibration calls of a jump and a squash
// follow the stored "Vibration" stat, and the moments reach the audio under their sounds' names with the
// "Sound" switch deciding, the frame it changes, whether anything plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character_fixture.h"
#include "engine/audio/audio.h"
#include "engine/audio/haptics.h"
#include "engine/resources/resources.h"
#include "game/data/player_data.h"
#include "game/feedback/game_haptics.h"
#include "game/feedback/game_sounds.h"
#include "plugins/stats/player_stats.h"

using namespace Game::Scripts;
using character_testing::CharacterTest;
using engine::Audio;
using engine::GameObject;
using Game::Scripts::Characters::CharacterController;
using Models::PlayerData;
using Plugins::OrvStats::PlayerStats;

namespace {

class FeedbackPlayer : public CharacterController {
public:
    BUMPA_COMPONENT(FeedbackPlayer)
    bool IsPlayer() const override { return true; }
};

/// A device that keeps what it was asked to play, as a real mixer would start it.
class HeardOutput : public engine::AudioOutput {
public:
    explicit HeardOutput(std::vector<std::string>& heard) : heard_(heard) {}
    bool Load(const std::string&, const std::filesystem::path&, std::string&) override { return true; }
    void PlayEffect(const std::string& name, float, float) override { heard_.push_back(name); }
    void PlayMusic(const std::string&, float) override {}
    void SetVolumes(float, float) override {}

private:
    std::vector<std::string>& heard_;
};

class FeedbackTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        PlayerData::Stats() = PlayerData::DefaultStats();
        PlayerStats::Initialize(PlayerData::Stats());
        GameObject* feedback = GameObject::Create("Feedback");
        feedback->AddComponent<Feedback::GameHaptics>();
        feedback->AddComponent<Feedback::GameSounds>();
        Audio::SetOutput(std::make_unique<HeardOutput>(heard));
    }

    /// The player at level 2 lands on a level-1 enemy and the jump plays out.
    void PlayerSquashesAnEnemy() {
        CharacterController* player = Make<FeedbackPlayer>("Player", {0, 0, 0}, 2);
        CharacterController* enemy = Make("Enemy", {0, 0, 3}, 1);
        enemy->Move();
        player->JumpTo(enemy);
        StepSeconds(4.0);
        ASSERT_TRUE(enemy->IsEliminated());
    }

    std::vector<std::string> heard;
};

TEST_F(FeedbackTest, AJumpAndASquashVibrateOnlyWhileTheStatIsOn) {
    PlayerSquashesAnEnemy();
    const auto& felt = engine::Haptics::Recorded();
    // The jump onto the enemy, the squash under her and the elimination; the hop back down is not felt.
    ASSERT_EQ(felt.size(), 3u);
    EXPECT_LT(felt[0].milliseconds, felt[1].milliseconds) << "a jump is a lighter tap than a squash";
    for (const engine::Vibration& v : felt) {
        EXPECT_GT(v.strength, 0.0f);
        EXPECT_LE(v.strength, 1.0f);
    }

    engine::Haptics::Reset();
    PlayerData::Instance().SetVibration(false);
    PlayerSquashesAnEnemy();
    EXPECT_TRUE(engine::Haptics::Recorded().empty()) << "off means nothing is sent";
}

TEST_F(FeedbackTest, TheMatchIsHeardUnderTheSoundsNamesAndTheSwitchMutesAtOnce) {
    Step();
    PlayerSquashesAnEnemy();
    std::vector<std::string> expected{"jump", "squash", "eliminated", "land"};
    EXPECT_EQ(heard, expected);
    for (const std::string& name : heard) EXPECT_TRUE(Audio::IsKnown(name)) << name << " has a file";

    heard.clear();
    PlayerData::Instance().SetSound(false);
    Step();
    Feedback::GameMoments::Raise(Feedback::Moment::AteFastFood);
    EXPECT_TRUE(heard.empty());
    PlayerData::Instance().SetSound(true);
    Step();
    Feedback::GameMoments::Raise(Feedback::Moment::AteFastFood);
    EXPECT_EQ(heard, std::vector<std::string>{"eat_food"});
}

TEST_F(FeedbackTest, EveryMomentWithASoundHasItsFile) {
    Step();
    for (int m = 0; m <= int(Feedback::Moment::StickPressed); ++m) {
        const char* name = Feedback::GameSounds::SoundOf(Feedback::Moment(m));
        if (*name) {
            EXPECT_TRUE(Audio::IsKnown(name)) << name;
        }
    }
    for (const char* name : {"level_won", "level_lost", "music_bright", "music_dusk"})
        EXPECT_TRUE(Audio::IsKnown(name)) << name;
}

}  // namespace
