#pragma once
// The engine's audio and vibration seams on SDL2: effects and music mixed by SDL2_mixer, rumble through
// SDL's haptic devices. Only the window game opens them; headless and in tests nothing here runs unless a
// test asks (it then picks SDL's disk driver, which writes the mix to a file).
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_output.h"
#include "engine/audio/haptics.h"

struct Mix_Chunk;
struct _SDL_Haptic;

namespace bumpa::window {

class SdlMixerOutput : public engine::AudioOutput {
public:
    /// Opens the default audio device; null with `error` set when there is none (the caller logs it).
    static std::unique_ptr<SdlMixerOutput> Open(std::string& error);
    ~SdlMixerOutput() override;

    bool Load(const std::string& name, const std::filesystem::path& file, std::string& error) override;
    void PlayEffect(const std::string& name, float volume, float pitch) override;
    void PlayMusic(const std::string& name, float fadeSeconds) override;
    void SetVolumes(float effects, float music) override;

    /// Sample frames the device has been handed since it opened. An effect started now begins at this
    /// frame of the output at the earliest, and within one buffer of it.
    uint64_t FramesMixed() const { return framesMixed_.load(); }
    int BufferFrames() const { return bufferFrames_; }
    int Frequency() const { return frequency_; }
    int Channels() const { return channels_; }

    static constexpr int kMixChannels = 24;
    /// The two channels the music cross-fades between; effects take the others.
    static constexpr int kMusicChannels = 2;

private:
    SdlMixerOutput() = default;
    static void CountMixed(void* self, uint8_t* stream, int bytes);
    static void ScaleMusic(int channel, void* stream, int bytes, void* self);
    /// A copy of `chunk` resampled to play `pitch` times faster; owned by the caller.
    Mix_Chunk* Pitched(const Mix_Chunk& chunk, float pitch) const;

    std::map<std::string, Mix_Chunk*> chunks_;
    /// The resampled copy each effect channel plays, freed once the channel is done with it.
    std::vector<Mix_Chunk*> owned_ = std::vector<Mix_Chunk*>(kMixChannels, nullptr);
    std::atomic<uint64_t> framesMixed_{0};
    std::atomic<float> musicGain_{1.0f};
    float effectsGain_ = 1.0f;
    int musicChannel_ = 0;
    int bufferFrames_ = 0, frequency_ = 0, channels_ = 0;
};

class SdlHapticsOutput : public engine::HapticsOutput {
public:
    /// The first haptic device that can rumble; null when there is none.
    static std::unique_ptr<SdlHapticsOutput> Open();
    ~SdlHapticsOutput() override;
    void Rumble(const engine::Vibration& vibration) override;

private:
    explicit SdlHapticsOutput(_SDL_Haptic* device) : device_(device) {}
    _SDL_Haptic* device_;
};

/// Opens both for the window game and installs them into the engine; takes them out again when it goes,
/// before SDL itself ends. No audio device is one log line and a silent game.
class SdlAudioDevices {
public:
    SdlAudioDevices();
    ~SdlAudioDevices();
    SdlAudioDevices(const SdlAudioDevices&) = delete;
    SdlAudioDevices& operator=(const SdlAudioDevices&) = delete;
};

}  // namespace bumpa::window
