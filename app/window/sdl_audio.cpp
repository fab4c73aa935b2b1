/*
 * Plays the engine's effects and music through SDL2_mixer and its vibrations through an SDL haptic
 * device. Load keeps decoded chunks by name; PlayEffect and PlayMusic look them up there, so a
 * name that was not loaded starts no sound. Effects take an idle channel outside the music pair,
 * with a resampled copy when the pitch differs from 1, while looping music alternates between the
 * pair. CountMixed and ScaleMusic are mixer callbacks that run on the audio thread, which is why
 * the frame count and the music gain are atomic. SdlAudioDevices opens both outputs and hands them
 * to the engine.
 */
#include "app/window/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/audio.h"
#include "engine/core/log.h"

namespace bumpa::window {

namespace {

constexpr int kFrequency = 44100;
constexpr int kStereo = 2;
/// About 23 ms at 44.1 kHz: an effect starts at most this late after the frame that asked for it.
constexpr int kBufferFrames = 1024;

// Turns a gain into the mixer's whole-number volume, where MIX_MAX_VOLUME is 128: 0.5 gives 64. A
// gain above 1 ends at 128 and a negative one at 0, which matters because SDL_mixer reads a
// negative volume as a query and changes nothing.
int MixVolume(float gain) {
    return std::clamp(int(std::lround(gain * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

}  // namespace

std::unique_ptr<SdlMixerOutput> SdlMixerOutput::Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // The format is fixed so that the pitched copies can be made from signed 16-bit samples.
    if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, kStereo, kBufferFrames, nullptr, 0) != 0) {
        error = Mix_GetError();
        // Each successful SDL_InitSubSystem is counted, so a failed open gives its count back
        // here; after a successful one the destructor does.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlMixerOutput> out(new SdlMixerOutput());
    Uint16 format = 0;
    // The channel count is read back before the post-mix callback is set, since CountMixed divides
    // by it on the audio thread.
    Mix_QuerySpec(&out->frequency_, &format, &out->channels_);
    out->bufferFrames_ = kBufferFrames;
    Mix_AllocateChannels(kMixChannels);
    Mix_ReserveChannels(kMusicChannels);
    for (int c = 0; c < kMusicChannels; ++c) Mix_RegisterEffect(c, &ScaleMusic, nullptr, out.get());
    Mix_SetPostMix(&CountMixed, out.get());
    return out;
}

SdlMixerOutput::~SdlMixerOutput() {
    // Playback stops and the callbacks are detached first, because the audio thread would
    // otherwise go on using the chunks and this object while they are being freed. The device
    // closes only after that.
    Mix_HaltChannel(-1);
    Mix_SetPostMix(nullptr, nullptr);
    Mix_UnregisterAllEffects(0);
    Mix_UnregisterAllEffects(1);
    for (Mix_Chunk* c : owned_)
        if (c) Mix_FreeChunk(c);
    for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Called with each block of the final mix. A block of 4096 bytes in 16-bit stereo is 4096 / (2 *
// 2) = 1024 frames.
void SdlMixerOutput::CountMixed(void* self, uint8_t*, int bytes) {
    auto* out = static_cast<SdlMixerOutput*>(self);
    out->framesMixed_ += uint64_t(bytes) / uint64_t(sizeof(int16_t) * std::max(out->channels_, 1));
}

// Multiplies the channel's 16-bit samples in place, on the audio thread. SetVolumes keeps the gain
// within 0 to 1, so a product cannot overflow a sample; at full gain the block is left untouched.
void SdlMixerOutput::ScaleMusic(int, void* stream, int bytes, void* self) {
    // The switch and the volume apply on top of the channel's own fade, so muting mid-fade stays muted.
    float gain = static_cast<SdlMixerOutput*>(self)->musicGain_.load();
    if (gain >= 1.0f) return;
    auto* s = static_cast<int16_t*>(stream);
    for (int i = 0, n = bytes / int(sizeof(int16_t)); i < n; ++i) s[i] = int16_t(float(s[i]) * gain);
}

bool SdlMixerOutput::Load(const std::string& name, const std::filesystem::path& file, std::string& error) {
    // Mix_LoadWAV converts to the open device's format, which Pitched relies on when it reads the
    // samples as 16-bit. The new file is read before the old chunk is touched, so a failed reload
    // keeps the earlier sound.
    Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
    if (!chunk) {
        error = "cannot read the sound " + file.string() + ": " + Mix_GetError();
        return false;
    }
    if (auto it = chunks_.find(name); it != chunks_.end()) {
        Mix_HaltChannel(-1);  // a channel may still play the chunk being replaced
        Mix_FreeChunk(it->second);
    }
    chunks_[name] = chunk;
    return true;
}

// Resamples by linear interpolation. The length is divided by the pitch, so at pitch 2 a chunk of
// 1000 frames becomes 500, which plays in half the time and an octave higher. Returns null when
// memory or the chunk cannot be had.
Mix_Chunk* SdlMixerOutput::Pitched(const Mix_Chunk& chunk, float pitch) const {
    int ch = std::max(channels_, 1);
    size_t inFrames = chunk.alen / (sizeof(int16_t) * size_t(ch));
    size_t outFrames = std::max<size_t>(1, size_t(double(inFrames) / pitch));
    Uint32 bytes = Uint32(outFrames * size_t(ch) * sizeof(int16_t));
    // SDL's allocator is needed here because Mix_FreeChunk later releases these samples with SDL's
    // own free.
    auto* out = static_cast<int16_t*>(SDL_malloc(bytes));
    if (!out) return nullptr;
    const auto* in = reinterpret_cast<const int16_t*>(chunk.abuf);
    for (size_t f = 0; f < outFrames; ++f) {
        // The source position of this output frame: at pitch 1.5, frame 1 reads at 1.5, half of
        // source frame 1 and half of frame 2. Both indices stop at the last source frame, so the
        // end repeats it instead of reading past the buffer.
        double at = double(f) * pitch;
        size_t i = std::min(size_t(at), inFrames - 1);
        size_t j = std::min(i + 1, inFrames - 1);
        double t = at - double(i);
        for (int c = 0; c < ch; ++c)
            out[f * size_t(ch) + size_t(c)] = int16_t(double(in[i * size_t(ch) + size_t(c)]) * (1 - t) +
                                                      double(in[j * size_t(ch) + size_t(c)]) * t);
    }
    Mix_Chunk* pitched = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(out), bytes);
    if (!pitched) {
        SDL_free(out);
        return nullptr;
    }
    pitched->allocated = 1;  // Mix_FreeChunk frees the samples with the chunk
    return pitched;
}

void SdlMixerOutput::PlayEffect(const std::string& name, float volume, float pitch) {
    auto it = chunks_.find(name);
    if (it == chunks_.end() || it->second->alen == 0) return;
    int channel = -1;
    for (int c = kMusicChannels; c < kMixChannels && channel < 0; ++c)
        if (!Mix_Playing(c)) channel = c;
    if (channel < 0) return;  // every channel busy: one more overlapping effect would not be heard anyway
    // The channel is idle, so the copy it played last is no longer being read and can go. Copies
    // are therefore freed lazily, at the channel's next effect or in the destructor.
    if (owned_[size_t(channel)]) {
        Mix_FreeChunk(owned_[size_t(channel)]);
        owned_[size_t(channel)] = nullptr;
    }
    Mix_Chunk* chunk = it->second;
    // A pitch within a thousandth of 1 plays the shared chunk directly. So does a failed
    // resampling: the effect is then heard at its normal pitch rather than lost.
    if (std::fabs(pitch - 1.0f) > 0.001f) {
        if (Mix_Chunk* p = Pitched(*it->second, pitch)) chunk = owned_[size_t(channel)] = p;
    }
    // The effects gain is applied once, as the effect starts; a later change to another audible
    // level does not reach it.
    Mix_Volume(channel, MixVolume(volume * effectsGain_));
    Mix_PlayChannel(channel, chunk, 0);
}

void SdlMixerOutput::PlayMusic(const std::string& name, float fadeSeconds) {
    int ms = int(std::lround(fadeSeconds * 1000.0f));
    // The current track is stopped before the name is looked up, so an unknown name ends the music
    // and starts nothing.
    if (Mix_Playing(musicChannel_)) {
        if (ms > 0)
            Mix_FadeOutChannel(musicChannel_, ms);
        else
            Mix_HaltChannel(musicChannel_);
    }
    auto it = chunks_.find(name);
    if (it == chunks_.end()) return;
    // The new track takes the other channel, leaving the old one to finish its fade: with 0.5
    // seconds both overlap for 500 ms. If a still earlier track is fading on that channel, the
    // halt below cuts it off.
    musicChannel_ = (musicChannel_ + 1) % kMusicChannels;
    Mix_HaltChannel(musicChannel_);
    Mix_Volume(musicChannel_, MIX_MAX_VOLUME);
    if (ms > 0)
        Mix_FadeInChannel(musicChannel_, it->second, -1, ms);
    else
        Mix_PlayChannel(musicChannel_, it->second, -1);
}

void SdlMixerOutput::SetVolumes(float effects, float music) {
    effectsGain_ = std::clamp(effects, 0.0f, 1.0f);
    musicGain_ = std::clamp(music, 0.0f, 1.0f);
    // Switched off means at once: effects still ringing fall silent too.
    for (int c = kMusicChannels; c < kMixChannels; ++c)
        if (Mix_Playing(c) && effectsGain_ <= 0.0f) Mix_Volume(c, 0);
}

// Tries the devices in order and closes those that cannot rumble. On success the haptic subsystem
// stays initialised, and the destructor ends it after closing the device.
std::unique_ptr<SdlHapticsOutput> SdlHapticsOutput::Open() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return nullptr;
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
            return std::unique_ptr<SdlHapticsOutput>(new SdlHapticsOutput(h));
        SDL_HapticClose(h);
    }
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    return nullptr;
}

SdlHapticsOutput::~SdlHapticsOutput() {
    SDL_HapticClose(device_);
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlHapticsOutput::Rumble(const engine::Vibration& v) {
    SDL_HapticRumblePlay(device_, v.strength, Uint32(v.milliseconds));
}

// The two outputs are independent: without sound the haptics are still tried, and their absence is
// not logged.
SdlAudioDevices::SdlAudioDevices() {
    std::string error;
    if (auto out = SdlMixerOutput::Open(error))
        engine::Audio::SetOutput(std::move(out));
    else
        engine::Log::Warning("Audio: no audio device (" + error + "); the game plays silent");
    if (auto haptics = SdlHapticsOutput::Open()) engine::Haptics::SetOutput(std::move(haptics));
}

SdlAudioDevices::~SdlAudioDevices() {
    engine::Audio::SetOutput(nullptr);
    engine::Haptics::SetOutput(nullptr);
}

}  // namespace bumpa::window
