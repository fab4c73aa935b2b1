#pragma once
// The debug panel's tab "Developer": update and render frame times, the debug view switch, the fake
// cursor, the stored sound, music and vibration switches, "Save bug report" (the session's replay, log and
// state into the data folder), the scene's objects with their components, and the log with a level filter.
#include <string>

#include "app/window/log_history.h"

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace bumpa::window {

class DebugView;
class FrameStats;

class DebugDeveloperTab {
public:
    /// Draws the tab's contents into the open tab.
    void Draw(engine::Scene& scene, const FrameStats& stats, DebugView& debugView, float fontSize);
    LogHistory& Log() { return log_; }

    /// Shows or hides the scene's fake cursor; false when the scene has none.
    static bool ShowFakeCursor(engine::Scene& scene, bool show);

private:
    void DrawFrameTimes(const FrameStats& stats, float fontSize);
    /// The stored sound, music and vibration switches (none before the game loaded its stats).
    static void DrawSettingSwitches();
    void DrawObject(engine::GameObject& object);
    void DrawLog(float fontSize);

    LogHistory log_;
    int logFilter_ = 0;
    std::string bugReportNote_;
};

}  // namespace bumpa::window
