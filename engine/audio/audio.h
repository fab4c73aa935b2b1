#pragma once
// The process's audio: a library of named sounds, effects that overlap with a little pitch variation per
// play, one looping music track that cross-fades when it changes, and master, effects and music volumes
// with on/off switches. Everything goes to the installed output; without one (headless, no device) the
// game is silent and nothing fails. Game code names sounds; the engine knows none of them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/audio_output.h"

namespace engine {

enum class AudioChannel { Master, Effects, Music };

struct SoundPlayOptions {
    float volume = 1.0f;
    /// 1 plays at the recorded speed; 2 an octave up.
    float pitch = 1.0f;
    /// The most, in semitones, a play drifts from `pitch` either way.
    float pitchVariation = 0.6f;
};

class Audio {
public:
    /// Takes over the device (null: silent). Sounds loaded so far are loaded into it, the current music
    /// starts and the volumes apply.
    static void SetOutput(std::unique_ptr<AudioOutput> output);
    static AudioOutput* Output() { return output_.get(); }
    static bool HasOutput() { return output_ != nullptr; }

    /// Registers every .wav and .ogg file of `folder` under its file name without extension; the number
    /// registered. A missing folder registers none and logs why.
    static int LoadFolder(const std::filesystem::path& folder);
    /// Registers one file under `name`; false (logged) when the output cannot read it.
    static bool LoadSound(const std::string& name, const std::filesystem::path& file);
    static bool IsKnown(const std::string& name);

    /// One play of an effect. An unknown name is logged once and plays nothing; a switched-off effects
    /// channel plays nothing.
    static void Play(const std::string& name, const SoundPlayOptions& options = {});
    /// Makes `name` the looping track, cross-fading from the one before; the same track keeps playing.
    static void PlayMusic(const std::string& name, float fadeSeconds = kDefaultMusicFade);
    static void StopMusic(float fadeSeconds = kDefaultMusicFade);
    static const std::string& CurrentMusic() { return music_; }

    /// 0 to 1; takes effect at once.
    static void SetVolume(AudioChannel channel, float volume);
    static float Volume(AudioChannel channel);
    /// Switches the effects or the music off and on (master mutes both); takes effect at once.
    static void SetEnabled(AudioChannel channel, bool on);
    static bool Enabled(AudioChannel channel);

    /// The pitch variation's generator, apart from the game's, so sound never changes a match.
    static void SeedVariation(uint64_t seed);
    /// No output, no sounds, full volumes, everything on.
    static void Reset();

    static constexpr float kDefaultMusicFade = 1.5f;

private:
    static void ApplyVolumes();

    static inline std::unique_ptr<AudioOutput> output_;
    static inline std::string music_;
};

}  // namespace engine
