#pragma once
// Vibration through one seam: the window installs a device's rumble where it has one; without one the
// requests are kept in a short list instead, so a headless run and its tests see what would have been
// felt. Whether to vibrate at all is the caller's setting; the engine sends what it is asked.
#include <deque>
#include <memory>

namespace engine {

struct Vibration {
    /// 0 to 1.
    float strength = 0;
    int milliseconds = 0;
};

class HapticsOutput {
public:
    virtual ~HapticsOutput() = default;
    virtual void Rumble(const Vibration& vibration) = 0;
};

class Haptics {
public:
    /// Takes over the device; null goes back to keeping a list.
    static void SetOutput(std::unique_ptr<HapticsOutput> output);
    static bool HasOutput() { return output_ != nullptr; }
    static void Vibrate(float strength, int milliseconds);
    /// What was asked while no device was installed, oldest first (the last kKeptVibrations).
    static const std::deque<Vibration>& Recorded() { return recorded_; }
    /// No device, an empty list.
    static void Reset();

    static constexpr size_t kKeptVibrations = 64;

private:
    static inline std::unique_ptr<HapticsOutput> output_;
    static inline std::deque<Vibration> recorded_;
};

}  // namespace engine
