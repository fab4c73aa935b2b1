#pragma once
// The window's debug panel, drawn with Dear ImGui in a context of its own over the game (F1 or a
// three-finger tap opens and closes it). Tab "Options" lists the options registered with the debug panel
// service in their order: read-only texts, number fields and buttons; a button that clears stored data
// asks first. Tab "Developer": update and render frame times, the debug view switch, the fake cursor, the
// sound, music and vibration switches, the scene's objects with their components, the log with a level
// filter, and "Save bug report" (the session's replay, log and state into the data folder). Pointer and key
// input that lands on the panel is taken by it and never reaches the game.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/window/log_history.h"
#include "app/window/three_finger_tap.h"
#include "engine/ui/rect_transform.h"

union SDL_Event;
struct ImGuiContext;
struct ImFont;

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace bumpa::window {

class DebugView;
class FrameStats;

class DebugPanel {
public:
    enum class Tab { Options, Developer };

    DebugPanel() = default;
    ~DebugPanel();
    DebugPanel(const DebugPanel&) = delete;
    DebugPanel& operator=(const DebugPanel&) = delete;

    /// Creates the panel's ImGui context and GL objects (a GL context must be current); the text size
    /// follows the smaller side of the drawable.
    bool Init(const std::string& fontFile, int drawableWidth, int drawableHeight, std::string& error);

    bool IsOpen() const { return open_; }
    void SetOpen(bool open);
    void Toggle() { SetOpen(!open_); }
    /// The tab the panel shows at its next frame.
    void SelectTab(Tab tab) { pendingTab_ = tab; }

    /// Offers one window event. `pixelsPerPoint` turns window points into drawable pixels; touches come
    /// as fractions of the drawable (`drawableWidth` × `drawableHeight`). True when the panel takes the
    /// event: the game must not see it.
    bool Consume(const SDL_Event& e, float pixelsPerPointX, float pixelsPerPointY, int drawableWidth,
                 int drawableHeight);
    /// Draws the panel over what is in the framebuffer (nothing when closed).
    void Render(engine::Scene& scene, const FrameStats& stats, DebugView& debugView, int width, int height,
                float dt);

    /// Where an option's control was drawn in the last frame (drawable pixels, origin top-left).
    std::optional<engine::Rect> OptionRect(const std::string& name) const;
    /// The question waiting for an answer ("Clear all stored data?"), empty when none.
    const std::string& PendingQuestion() const { return question_; }
    /// The question's buttons as drawn in the last frame.
    std::optional<engine::Rect> AnswerRect(bool yes) const { return yes ? yesRect_ : noRect_; }
    LogHistory& Log() { return log_; }

    /// Shows or hides the scene's fake cursor; false when the scene has none.
    static bool ShowFakeCursor(engine::Scene& scene, bool show);

private:
    void DrawOptions();
    void DrawQuestion();
    void DrawDeveloper(engine::Scene& scene, const FrameStats& stats, DebugView& debugView);
    void DrawFrameTimes(const FrameStats& stats);
    /// The stored sound, music and vibration switches.
    void DrawSettingSwitches();
    void DrawObject(engine::GameObject& object);
    void DrawLog();
    void RecordWindows();
    bool Takes(float x, float y) const;
    void ReleaseInput();

    ImGuiContext* context_ = nullptr;
    bool rendererReady_ = false;
    ImFont* font_ = nullptr;
    float fontSize_ = 20;
    bool open_ = false;
    std::optional<Tab> pendingTab_;

    // Input as the panel sees it between frames.
    bool mousePressed_ = false, mouseHeld_ = false, mouseOwned_ = false;
    std::optional<int64_t> touchFinger_;
    std::set<int64_t> fingersTaken_;
    ThreeFingerTap tap_;

    std::vector<engine::Rect> windows_;
    bool modalOpen_ = false;
    std::map<std::string, engine::Rect> optionRects_;
    std::string question_, questionOption_;
    bool askNow_ = false;
    std::optional<engine::Rect> yesRect_, noRect_;

    LogHistory log_;
    int logFilter_ = 0;
    std::string bugReportNote_;
};

}  // namespace bumpa::window
