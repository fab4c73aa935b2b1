#pragma once
// The seam between the engine's audio and a device that mixes. The engine decides what plays, how loud
// and at what pitch; an output only carries that out. Volumes are already multiplied through (master
// times channel, zero when a channel is switched off).
#include <filesystem>
#include <string>

namespace engine {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    /// Decodes one sound file under `name`; false with `error` set when it cannot be read.
    virtual bool Load(const std::string& name, const std::filesystem::path& file, std::string& error) = 0;
    /// Starts a loaded effect once, over whatever already plays. `pitch` 1 is the recorded speed.
    virtual void PlayEffect(const std::string& name, float volume, float pitch) = 0;
    /// Fades the playing track out and `name` in over `fadeSeconds`, looping it; empty fades out only.
    virtual void PlayMusic(const std::string& name, float fadeSeconds) = 0;
    /// Applies at once, to what plays now too.
    virtual void SetVolumes(float effects, float music) = 0;
};

}  // namespace engine
