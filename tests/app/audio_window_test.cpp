// The game heard: the window game with SDL's disk audio driver, which writes the mix to a file, played by
// the autoplay bot at the pace of the audio clock. The captured samples show each eat sound starting
// within one audio buffer of the frame the food was eaten, loudness rising at the eat, jump, squash and
// win moments, silence when muted, and the music going on unbroken across a level change.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/game_scene_fixture.h"
#include "app/window/sdl_audio.h"
#include "engine/audio/audio.h"
#include "game/bot/autoplay_bot.h"
#include "game/characters/match_controller.h"
#include "game/data/game_moments.h"
#include "game/data/player_data.h"
#include "game/flow/in_game_controller.h"

namespace fs = std::filesystem;
using namespace Game::Scripts;
using bumpa::window::SdlMixerOutput;
using Feedback::GameMoments;
using Feedback::Moment;

namespace {

/// A moment and the output frame the mixer had reached when it happened, and once its sound was asked
/// for (the audio thread may mix a buffer in between).
struct Mark {
    Moment moment;
    bool player;
    uint64_t frame, played = 0;
};

class AudioWindowTest : public window_testing::GameSceneWindowTest {
protected:
    void SetUp() override {
        GameSceneWindowTest::SetUp();
        if (!app) return;
        capture = dir / "mix.raw";
        // The driver and its file are read when the audio subsystem starts.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
        std::string error;
        auto out = SdlMixerOutput::Open(error);
        if (!out) GTEST_SKIP() << "SDL's disk audio driver cannot open: " << error;
        mixer = out.get();
        engine::Audio::SetOutput(std::move(out));
        GameMoments::Happened.Add(this, &AudioWindowTest::OnMoment);
        Controllers::MatchController::MatchEnded.Add(this, &AudioWindowTest::OnMatchEnded);
    }
    void TearDown() override {
        GameMoments::Happened.Remove(this, &AudioWindowTest::OnMoment);
        GameMoments::Happened.Remove(this, &AudioWindowTest::OnPlayed);
        Controllers::MatchController::MatchEnded.Remove(this, &AudioWindowTest::OnMatchEnded);
        if (app) app->ResetRuntime();
        engine::Audio::SetOutput(nullptr);
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // back to what every test process uses
        unsetenv("SDL_DISKAUDIOFILE");
        GameSceneWindowTest::TearDown();
    }

    void OnPlayed(Moment, const Feedback::MomentInfo&) {
        if (!marks.empty()) marks.back().played = mixer->FramesMixed();
    }
    void OnMoment(Moment m, const Feedback::MomentInfo& info) {
        marks.push_back({m, info.involvesPlayer, mixer->FramesMixed()});
    }
    void OnMatchEnded(bool success) {
        if (success) wonAt = mixer->FramesMixed();
    }

    /// Boots the game scene, sets the two sound switches and lets the bot play until `done` holds (or
    /// `maxFrames` pass), each frame no sooner than the audio clock allows: the capture runs in real time.
    template <class Done>
    void Play(bool sound, bool music, int maxFrames, Done done) {
        Boot();
        GameMoments::Happened.Add(this,
                                  &AudioWindowTest::OnPlayed);  // after the game's sounds: they play first
        Frames(1);
        Models::PlayerData::Instance().SetSound(sound);
        Models::PlayerData::Instance().SetMusic(music);
        Input::AutoplayBot bot(3);
        auto start = std::chrono::steady_clock::now();
        for (int frame = 1; frame <= maxFrames && !done(); ++frame) {
            bot.Tick(frame);
            app->RunFrame(1.0f / 60.0f);
            std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(frame) * 1000000 / 60));
        }
    }

    /// Closes the device (the driver finishes the file) and reads the mix as one channel of -1..1.
    std::vector<float> Captured() {
        int channels = mixer->Channels();
        engine::Audio::SetOutput(nullptr);
        mixer = nullptr;
        std::ifstream in(capture, std::ios::binary);
        std::vector<int16_t> samples(fs::file_size(capture) / sizeof(int16_t));
        in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * sizeof(int16_t)));
        std::vector<float> mono(samples.size() / size_t(channels));
        for (size_t f = 0; f < mono.size(); ++f) mono[f] = float(samples[f * size_t(channels)]) / 32768.0f;
        return mono;
    }

    static float Rms(const std::vector<float>& s, int64_t from, int64_t to) {
        from = std::max<int64_t>(from, 0);
        to = std::min<int64_t>(to, int64_t(s.size()));
        if (to <= from) return 0;
        double sum = 0;
        for (int64_t i = from; i < to; ++i) sum += double(s[size_t(i)]) * s[size_t(i)];
        return float(std::sqrt(sum / double(to - from)));
    }
    /// Louder in the tenth of a second from `at` than in the tenth before it.
    bool RisesAt(const std::vector<float>& s, uint64_t at) const {
        int64_t tenth = frequency / 10, a = int64_t(at);
        return Rms(s, a, a + buffer + tenth) > 2.0f * Rms(s, a - tenth, a) + 0.01f;
    }

    fs::path capture;
    SdlMixerOutput* mixer = nullptr;
    std::vector<Mark> marks;
    std::optional<uint64_t> wonAt;
    int frequency = 44100, buffer = 1024;
};

TEST_F(AudioWindowTest, AFirstLevelIsHeardAtItsMomentsAndTheMusicLoopsOnIntoTheNext) {
    frequency = mixer->Frequency();
    buffer = mixer->BufferFrames();
    // Effects alone first, so each one starts out of silence; the music joins once the match is won.
    std::optional<uint64_t> musicFrom;
    std::string firstTrack;
    int levelsStarted = 0;
    auto started = [&] { ++levelsStarted; };
    engine::EventToken startedToken = Controllers::InGameController::GameStarted.Add(started);
    std::optional<uint64_t> secondLevelAt;
    Play(true, false, 60 * 60, [&] {
        if (wonAt && !musicFrom && mixer->FramesMixed() > *wonAt + uint64_t(frequency)) {
            Models::PlayerData::Instance().SetMusic(true);
            musicFrom = mixer->FramesMixed();
            firstTrack = engine::Audio::CurrentMusic();
        }
        if (levelsStarted == 2 && !secondLevelAt) secondLevelAt = mixer->FramesMixed();
        // A whole music loop past the second level's start.
        return secondLevelAt && mixer->FramesMixed() > *secondLevelAt + uint64_t(frequency) * 9;
    });
    Controllers::InGameController::GameStarted.Remove(startedToken);
    ASSERT_TRUE(wonAt) << "the bot won the first level";
    ASSERT_TRUE(secondLevelAt) << "the second level started";
    EXPECT_EQ(engine::Audio::CurrentMusic(), firstTrack) << "both levels are of the bright mood";
    std::vector<float> s = Captured();
    ASSERT_GT(s.size(), size_t(*secondLevelAt));

    // An eat out of silence starts in the first buffer the mixer makes after the sound was asked for,
    // which the game does in the frame the food is eaten. On a loaded machine the audio thread has been
    // seen to have the following buffer mixed already, so one buffer more is allowed.
    int eatsChecked = 0;
    for (const Mark& m : marks) {
        if (m.moment != Moment::AteFastFood && m.moment != Moment::AteVegetable) continue;
        if (int64_t(m.frame) > int64_t(*wonAt) ||
            Rms(s, int64_t(m.frame) - frequency / 20, int64_t(m.frame)) > 0.002f)
            continue;
        int64_t onset = int64_t(m.frame) - buffer;
        while (onset < int64_t(s.size()) && std::fabs(s[size_t(std::max<int64_t>(onset, 0))]) < 0.01f)
            ++onset;
        SCOPED_TRACE(testing::Message() << "eat at output frame " << m.frame);
        EXPECT_GE(onset, int64_t(m.frame));
        EXPECT_LT(onset, int64_t(m.played) + 2 * buffer);
        ++eatsChecked;
    }
    EXPECT_GT(eatsChecked, 0) << "at least one eat came out of silence";

    auto risesAtSome = [&](Moment moment) {
        for (const Mark& m : marks)
            if (m.moment == moment && m.player && m.frame < *wonAt && RisesAt(s, m.frame)) return true;
        return false;
    };
    EXPECT_TRUE(risesAtSome(Moment::AteFastFood) || risesAtSome(Moment::AteVegetable));
    EXPECT_TRUE(risesAtSome(Moment::Jumped));
    EXPECT_TRUE(risesAtSome(Moment::Squashed));
    EXPECT_TRUE(RisesAt(s, *wonAt)) << "the win jingle";

    // From the switch on, the music never drops out: not at the level change, not where the loop wraps.
    ASSERT_TRUE(musicFrom);
    int64_t quarter = frequency / 4;
    for (int64_t at = int64_t(*musicFrom) + frequency / 2; at + quarter < int64_t(s.size()); at += quarter)
        ASSERT_GT(Rms(s, at, at + quarter), 0.02f)
            << "a gap in the music at " << double(at) / frequency << " s";
}

TEST_F(AudioWindowTest, MutedTheCaptureIsSilentWhileThePlayGoesOn) {
    Play(false, false, 60 * 6, [] { return false; });
    int played = 0;
    for (const Mark& m : marks)
        played +=
            m.moment == Moment::Jumped || m.moment == Moment::AteFastFood || m.moment == Moment::AteVegetable;
    EXPECT_GT(played, 0) << "there was something to hear";
    std::vector<float> s = Captured();
    ASSERT_GT(s.size(), size_t(frequency));
    float loudest = 0;
    for (float v : s) loudest = std::max(loudest, std::fabs(v));
    EXPECT_EQ(loudest, 0.0f);
}

}  // namespace
