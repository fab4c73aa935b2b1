#pragma once
// The window's debug panel, drawn with Dear ImGui in a context of its own over the game (F1 or a
// three-finger tap opens and closes it), with the tabs "Options" and "Developer" (their own files). Pointer
// and key input that lands on the panel is taken by it and never reaches the game.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/window/debug_developer_tab.h"
#include "app/window/debug_options_tab.h"
#include "app/window/three_finger_tap.h"
#include "engine/ui/rect_transform.h"

union SDL_Event;
struct ImGuiContext;
struct ImFont;

namespace engine {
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
    std::optional<engine::Rect> OptionRect(const std::string& name) const {
        return options_.OptionRect(name);
    }
    /// The question waiting for an answer ("Clear all stored data?"), empty when none.
    const std::string& PendingQuestion() const { return options_.PendingQuestion(); }
    /// The question's buttons as drawn in the last frame.
    std::optional<engine::Rect> AnswerRect(bool yes) const { return options_.AnswerRect(yes); }
    LogHistory& Log() { return developer_.Log(); }

    /// Shows or hides the scene's fake cursor; false when the scene has none.
    static bool ShowFakeCursor(engine::Scene& scene, bool show) {
        return DebugDeveloperTab::ShowFakeCursor(scene, show);
    }

private:
    /// Keeps where the panel's windows are and whether a modal is up, for the next frame's input.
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

    DebugOptionsTab options_;
    DebugDeveloperTab developer_;
};

}  // namespace bumpa::window
