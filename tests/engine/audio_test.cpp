// The engine's audio and haptics without a device: what reaches an output (the names, volumes and
// pitches a mixer is asked for), switches and volumes that apply at once, music that changes only when
// the track does, and vibrations kept in a list when nothing can rumble.
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/haptics.h"
#include "engine/core/log.h"

using engine::Audio;
using engine::AudioChannel;

namespace {

// Collects what the output was asked to do. It lives outside the output because Audio takes
// ownership of that object, and the test still has to read the record.
struct Heard {
    std::vector<std::string> loaded, music;
    struct Effect {
        std::string name;
        float volume, pitch;
    };
    std::vector<Effect> effects;
    // Real volumes lie in 0..1, so -1 marks a volume that the output has never been told.
    float effectsVolume = -1, musicVolume = -1;
};

class RecordingOutput : public engine::AudioOutput {
public:
    explicit RecordingOutput(Heard& heard) : heard_(heard) {}
    // Judges a file by its extension alone and never opens it, so the tests need no sound files on
    // disk. Anything but .wav serves as the unreadable case.
    bool Load(const std::string& name, const std::filesystem::path& file, std::string& error) override {
        if (file.extension() != ".wav") {
            error = "cannot read " + file.string();
            return false;
        }
        heard_.loaded.push_back(name);
        return true;
    }
    void PlayEffect(const std::string& name, float volume, float pitch) override {
        heard_.effects.push_back({name, volume, pitch});
    }
    void PlayMusic(const std::string& name, float) override { heard_.music.push_back(name); }
    void SetVolumes(float effects, float music) override {
        heard_.effectsVolume = effects;
        heard_.musicVolume = music;
    }

private:
    Heard& heard_;
};

class AudioTest : public testing::Test {
protected:
    // Sounds are named before the output is set, which relies on SetOutput loading the sounds
    // already known into the new output.
    void SetUp() override {
        Audio::LoadSound("coin", "coin.wav");
        Audio::LoadSound("theme", "theme.wav");
        Audio::SetOutput(std::make_unique<RecordingOutput>(heard));
    }
    Heard heard;
};

// Uses no fixture, since the fixture's SetUp would install an output before the first Play. The
// late output must catch up on the loaded sounds, the current track and the volumes, but not on
// past effects.
TEST(AudioWithoutDevice, IsSilentAndRemembersWhatToPlayForALaterDevice) {
    Audio::LoadSound("coin", "coin.wav");
    Audio::LoadSound("theme", "theme.wav");
    Audio::Play("coin");
    Audio::PlayMusic("theme");
    Heard heard;
    Audio::SetOutput(std::make_unique<RecordingOutput>(heard));
    EXPECT_EQ(heard.loaded, (std::vector<std::string>{"coin", "theme"}));
    EXPECT_TRUE(heard.effects.empty()) << "an effect asked for before is not played late";
    EXPECT_EQ(heard.music, std::vector<std::string>{"theme"}) << "the track plays once there is a device";
    EXPECT_EQ(heard.effectsVolume, 1.0f);
}

TEST_F(AudioTest, PlaysOverlapWithAPitchThatDriftsWithinItsRange) {
    // A fixed seed makes the pitches the same on every run, so the spread check below can't fail
    // by chance.
    Audio::SeedVariation(7);
    for (int i = 0; i < 50; ++i) Audio::Play("coin", {.volume = 0.5f, .pitch = 2.0f, .pitchVariation = 1.0f});
    ASSERT_EQ(heard.effects.size(), 50u);
    // The starting values lie outside the possible pitches on the opposite sides, so the first
    // effect replaces both.
    float low = 10, high = 0;
    for (const auto& e : heard.effects) {
        EXPECT_EQ(e.volume, 0.5f);
        low = std::min(low, e.pitch);
        high = std::max(high, e.pitch);
    }
    // A variation of 1 means up to one semitone either way, a factor of 2^(1/12) or about 1.059.
    // Around pitch 2 that allows about 1.888 to 2.119, a range of 0.23, of which the 50 plays must
    // cover more than 0.1.
    float semitone = std::exp2(1.0f / 12.0f);
    EXPECT_GE(low, 2.0f / semitone);
    EXPECT_LE(high, 2.0f * semitone);
    EXPECT_GT(high - low, 0.1f) << "repeated plays do not all sound the same";

    heard.effects.clear();
    Audio::Play("coin", {.pitch = 1.5f, .pitchVariation = 0});
    ASSERT_EQ(heard.effects.size(), 1u);
    EXPECT_FLOAT_EQ(heard.effects[0].pitch, 1.5f);
}

TEST_F(AudioTest, SwitchesAndVolumesApplyAtOnceMultipliedThroughMaster) {
    Audio::SetVolume(AudioChannel::Master, 0.5f);
    Audio::SetVolume(AudioChannel::Music, 0.4f);
    EXPECT_FLOAT_EQ(heard.effectsVolume, 0.5f);
    // Channel volume times master: 0.4 * 0.5 = 0.2. The effects channel is still at 1, so the
    // output hears 0.5 for it.
    EXPECT_FLOAT_EQ(heard.musicVolume, 0.2f);
    Audio::SetEnabled(AudioChannel::Music, false);
    // A switched-off channel reaches the output as volume 0, with no separate mute call, and
    // leaves the other channel as it was.
    EXPECT_EQ(heard.musicVolume, 0.0f);
    EXPECT_FLOAT_EQ(heard.effectsVolume, 0.5f);

    Audio::SetEnabled(AudioChannel::Effects, false);
    EXPECT_EQ(heard.effectsVolume, 0.0f);
    Audio::Play("coin");
    EXPECT_TRUE(heard.effects.empty()) << "switched off plays nothing";
    // Effects go back on before master goes off, so the silence that follows can come from master
    // alone.
    Audio::SetEnabled(AudioChannel::Effects, true);
    Audio::SetEnabled(AudioChannel::Master, false);
    Audio::Play("coin");
    EXPECT_TRUE(heard.effects.empty()) << "master off mutes everything";
    EXPECT_EQ(heard.musicVolume, 0.0f);

    Audio::SetVolume(AudioChannel::Master, 3.0f);
    EXPECT_EQ(Audio::Volume(AudioChannel::Master), 1.0f) << "volumes stay in 0..1";
}

TEST_F(AudioTest, MusicChangesOnlyWhenTheTrackDoes) {
    Audio::PlayMusic("theme");
    Audio::PlayMusic("theme");
    EXPECT_EQ(heard.music, std::vector<std::string>{"theme"}) << "the same track keeps playing through";
    Audio::StopMusic();
    // Stopping goes through the same output call as playing and so adds an entry to the list.
    EXPECT_EQ(heard.music, (std::vector<std::string>{"theme", ""}));
    EXPECT_EQ(Audio::CurrentMusic(), "");
}

TEST_F(AudioTest, UnknownAndUnreadableSoundsAreLoggedAndPlayNothing) {
    engine::LogCapture log;
    Audio::Play("nope");
    Audio::Play("nope");
    Audio::PlayMusic("nope");
    // The recording output refuses the .mp3 extension, and a sound whose load failed must not stay
    // known.
    EXPECT_FALSE(Audio::LoadSound("broken", "broken.mp3"));
    EXPECT_FALSE(Audio::IsKnown("broken"));
    EXPECT_EQ(Audio::LoadFolder("/no/such/folder"), 0);
    EXPECT_TRUE(heard.effects.empty());
    EXPECT_TRUE(heard.music.empty());
    int named = 0;
    // Adding the bool counts one for each log line that names the sound. The two effect plays give
    // one line and the music gives another, hence 2.
    for (const auto& line : log.Lines()) named += line.text.find("\"nope\"") != std::string::npos;
    EXPECT_EQ(named, 2) << "an unknown effect is reported once, the music once";
}

TEST(Haptics, WithoutADeviceTheCallsAreKeptInABoundedList) {
    engine::Haptics::Vibrate(0.5f, 40);
    engine::Haptics::Vibrate(0.0f, 40);  // nothing to feel
    // Strength is capped at 1, and the call with strength 0 above leaves no entry, so this one
    // lands at index 1.
    engine::Haptics::Vibrate(2.0f, 10);
    ASSERT_EQ(engine::Haptics::Recorded().size(), 2u);
    EXPECT_EQ(engine::Haptics::Recorded()[1].strength, 1.0f);
    // Durations run from 1 to 100 ms, so each entry can be told apart. Finding 100 at the back of
    // the full list shows that the newest vibrations are kept and older ones make room.
    for (int i = 0; i < 100; ++i) engine::Haptics::Vibrate(0.1f, i + 1);
    EXPECT_EQ(engine::Haptics::Recorded().size(), engine::Haptics::kKeptVibrations);
    EXPECT_EQ(engine::Haptics::Recorded().back().milliseconds, 100);
}

}  // namespace
