/*
 * Keeps the game's sound list, volumes and current music, and passes playback to an exchangeable
 * output. The state is recorded even with no output installed, so SetOutput can bring a new one up
 * to date. Effects and music must be registered under a name before they can play. Channel volumes
 * reach the output through ApplyVolumes, while an effect's own volume and pitch go along with each
 * play call.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/process_state.h"

namespace engine {

namespace {

struct Mix {
    // Both arrays are indexed by the AudioChannel value.
    float volume[3] = {1, 1, 1};
    bool on[3] = {true, true, true};
    /// name → file, so that an output installed later loads what was registered before it.
    std::map<std::string, std::filesystem::path> sounds;
    std::set<std::string> missingReported;
    // The fixed seed gives the same sequence of pitch variations in each run until SeedVariation
    // changes it.
    std::mt19937 variation{0x5eed};
};

Mix& State() {
    static Mix mix;
    return mix;
}

int Index(AudioChannel c) {
    return static_cast<int>(c);
}

float Gain(AudioChannel c) {
    const Mix& m = State();
    int i = Index(c);
    // Switching a channel off leaves its volume stored, so switching it on again restores the old
    // level.
    return m.on[i] ? m.volume[i] : 0.0f;
}

const bool kRegistered = ProcessState::Register(&Audio::Reset);

}  // namespace

void Audio::SetOutput(std::unique_ptr<AudioOutput> output) {
    (void)kRegistered;
    output_ = std::move(output);
    if (!output_) return;
    for (const auto& [name, file] : State().sounds) {
        std::string error;
        // A failed load is only a warning here: the sound stays registered and the remaining ones
        // still load.
        if (!output_->Load(name, file, error)) Log::Warning("Audio: " + error);
    }
    // Volumes go in before the music starts, so it does not begin at the wrong level. The music
    // that was current resumes without a fade.
    ApplyVolumes();
    if (!music_.empty()) output_->PlayMusic(music_, 0.0f);
}

int Audio::LoadFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        Log::Warning("Audio: no sounds in " + folder.string() + ": " + ec.message());
        return 0;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : it) {
        // The comparison is case-sensitive, so ".WAV" is passed over. Subfolders are not searched.
        std::string ext = entry.path().extension().string();
        if (entry.is_regular_file(ec) && (ext == ".wav" || ext == ".ogg")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());  // a stable load order, whatever the file system lists
    int loaded = 0;
    // The name is the file name without its extension. Given jump.ogg and jump.wav, both count as
    // loaded, and the later one in sorted order, jump.wav, ends up registered as "jump".
    for (const auto& f : files) loaded += LoadSound(f.stem().string(), f) ? 1 : 0;
    return loaded;
}

bool Audio::LoadSound(const std::string& name, const std::filesystem::path& file) {
    (void)kRegistered;
    // A file the output rejects is not registered. Without an output nothing opens the file yet,
    // so true means only that the name was recorded.
    if (output_) {
        std::string error;
        if (!output_->Load(name, file, error)) {
            Log::Warning("Audio: " + error);
            return false;
        }
    }
    State().sounds[name] = file;
    return true;
}

bool Audio::IsKnown(const std::string& name) {
    return State().sounds.count(name) > 0;
}

void Audio::Play(const std::string& name, const SoundPlayOptions& options) {
    Mix& m = State();
    if (!IsKnown(name)) {
        // insert reports whether the name was new, which limits the warning to once per name.
        if (m.missingReported.insert(name).second) Log::Warning("Audio: no sound named \"" + name + "\"");
        return;
    }
    // Inaudible effects return before the random draw, so they do not advance the variation
    // sequence.
    if (!output_ || Gain(AudioChannel::Effects) <= 0.0f || Gain(AudioChannel::Master) <= 0.0f) return;
    float semitones = 0.0f;
    if (options.pitchVariation > 0.0f) {
        std::uniform_real_distribution<float> drift(-options.pitchVariation, options.pitchVariation);
        semitones = drift(m.variation);
    }
    // Twelve semitones double the pitch. A variation of 1 therefore gives a factor between about
    // 0.944 and 1.059, and the 0.01 floor keeps the result above zero.
    float pitch = std::max(options.pitch, 0.01f) * std::exp2(semitones / 12.0f);
    output_->PlayEffect(name, std::clamp(options.volume, 0.0f, 1.0f), pitch);
}

void Audio::PlayMusic(const std::string& name, float fadeSeconds) {
    // Asking for the current music again does not restart it, and stopping when nothing is playing
    // does nothing.
    if (name == music_) return;
    if (!name.empty() && !IsKnown(name)) {
        Log::Warning("Audio: no music named \"" + name + "\"");
        return;
    }
    // Remembered even without an output, so that SetOutput can start it later.
    music_ = name;
    if (output_) output_->PlayMusic(name, std::max(fadeSeconds, 0.0f));
}

void Audio::StopMusic(float fadeSeconds) {
    // An empty name skips the known-name check and becomes the current music, which stands for
    // silence.
    PlayMusic("", fadeSeconds);
}

void Audio::SetVolume(AudioChannel channel, float volume) {
    State().volume[Index(channel)] = std::clamp(volume, 0.0f, 1.0f);
    ApplyVolumes();
}

float Audio::Volume(AudioChannel channel) {
    return State().volume[Index(channel)];
}

void Audio::SetEnabled(AudioChannel channel, bool on) {
    State().on[Index(channel)] = on;
    ApplyVolumes();
}

bool Audio::Enabled(AudioChannel channel) {
    return State().on[Index(channel)];
}

void Audio::SeedVariation(uint64_t seed) {
    // The generator uses 32 bits of seed, so seeds that differ only in their upper half give the
    // same sequence.
    State().variation.seed(static_cast<std::mt19937::result_type>(seed));
}

void Audio::ApplyVolumes() {
    if (!output_) return;
    float master = Gain(AudioChannel::Master);
    // Master scales both channels: 0.5 with effects at 0.8 sends 0.4. Switching master off sends 0
    // for both.
    output_->SetVolumes(master * Gain(AudioChannel::Effects), master * Gain(AudioChannel::Music));
}

// Releases the output and returns to the starting state: no sounds or music, full volumes,
// channels on, and the variation sequence back at its first seed.
void Audio::Reset() {
    output_.reset();
    music_.clear();
    State() = Mix{};
}

}  // namespace engine
