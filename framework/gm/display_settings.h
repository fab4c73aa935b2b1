#pragma once
// What the GM client asks of the display: the resolution the game renders at, the target frame rate and
// the vertical sync. Every request is recorded; the desktop window installs an applier that turns them into
// its render scale and frame pacing. Headless, nothing is installed and the requests are only recorded.
#include <functional>
#include <utility>

namespace KestroUtils {

struct DisplayApplier {
    std::function<void(int width, int height)> resolution;
    /// A rate of 0 or less leaves the pace to the app's own default.
    std::function<void(int framesPerSecond)> targetFrameRate;
    /// 0 off, otherwise wait for that many display refreshes per frame.
    std::function<void(int count)> vSyncCount;
};

class DisplaySettings {
public:
    /// The resolution to render at, full screen.
    static void SetResolution(int width, int height);
    /// The last resolution asked for; 0 x 0 before one.
    static std::pair<int, int> Resolution();
    static void SetTargetFrameRate(int framesPerSecond);
    /// -1 until set: the platform's default pace.
    static int TargetFrameRate();
    static void SetVSyncCount(int count);
    /// 1 until set.
    static int VSyncCount();

    /// Replaces the applier; an empty one only records.
    static void SetApplier(DisplayApplier applier);
    /// Forgets the recorded values (a new runtime); the applier belongs to the app and stays.
    static void Reset();
};

}  // namespace KestroUtils
