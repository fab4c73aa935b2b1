#pragma once
// The game in a desktop window: an SDL2 window with an OpenGL 3.3 core context, the engine runtime
// stepped once a frame, the scene and the canvases drawn, mouse and touch turned into pointer events,
// Escape into the back button, focus and minimising into the engine's focus and pause notifications,
// and closing the window into the quit notification.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "app/window/frame_stats.h"
#include "app/window/sdl_input.h"
#include "app/window/window_options.h"
#include "engine/runtime/runtime.h"

struct SDL_Window;
union SDL_Event;

namespace bumpa::window {

class DebugPanel;
class DebugView;
class RenderScale;
class SceneRenderer;
class SkinnedRenderer;
class UiRenderer;

/// Builds the first scene once the window and the runtime exist.
using SceneSetup = std::function<void(engine::Runtime&)>;
class WindowApp;
/// Called before each frame with its number (the first is 1), e.g. to feed scripted input.
using FrameFeed = std::function<void(int frame, WindowApp& app)>;

/// Opens the window, runs until it closes (or for --frames), writes --screenshot, prints --stats.
/// `hooks` may fix or change each step, turn the window's own input off and decide the exit code.
/// Returns the process exit code.
int RunWindowed(const WindowOptions& options, const SceneSetup& setup, const FrameFeed& feed = {},
                const app::FrameHooks& hooks = {});

/// RGBA pixels, rows top to bottom.
struct Capture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

class WindowApp {
public:
    explicit WindowApp(WindowOptions options);
    ~WindowApp();
    WindowApp(const WindowApp&) = delete;
    WindowApp& operator=(const WindowApp&) = delete;

    /// Creates the window, the GL context, the renderers and the runtime; false with `error` set when
    /// no display or no OpenGL 3.3 is available.
    bool Open(std::string& error);
    engine::Runtime& runtime() { return *runtime_; }
    /// Ends the running engine (with its quit notification) and starts a fresh one in the same window.
    void ResetRuntime();
    /// Ends the runtime and leaves none, so that another runtime may exist (tests sharing the window).
    void DropRuntime();

    /// One frame: window events, one engine step of `dt` seconds, drawing, presenting. With `capture`
    /// the drawn frame is kept for LastCapture. False once the app should stop.
    bool RunFrame(float dt, bool capture = false);
    const Capture& LastCapture() const { return capture_; }
    const FrameStats& Stats() const { return stats_; }
    /// The interface's draw calls in the last drawn frame.
    int InterfaceDrawCalls() const;

    /// Window points to engine screen pixels (origin bottom-left).
    engine::Vector2 WindowToScreen(float x, float y) const;
    /// Engine screen pixels to window points, for tests that synthesise input.
    engine::Vector2 ScreenToWindow(engine::Vector2 screen) const;
    SDL_Window* Window() const { return window_; }
    /// The F1 debug panel; null before Open.
    DebugPanel* Panel() const { return panel_.get(); }
    /// Drawable size in pixels.
    int Width() const { return drawableW_; }
    int Height() const { return drawableH_; }
    /// The fraction of the drawable size the scene renders at, from the quality setting (1 until one).
    float RenderScaleX() const;
    float RenderScaleY() const;
    /// While on, the window's pointer, key, focus and pause events are dropped (a replay plays); closing
    /// the window, F3 and resizing still work.
    void SetIgnoreUserInput(bool on) { ignoreUserInput_ = on; }
    /// Frames per second the loop keeps to: the game's target frame rate once it set one, else the app's own
    /// cap.
    int FrameRateCap() const;

private:
    void PumpEvents();
    /// One window event: F1 and the debug panel first, then the window's own events and the game's input.
    void Handle(const SDL_Event& e);
    /// Quit, close, resize and F3, which still work while the user's input is ignored.
    static bool KeptWhileInputIgnored(const SDL_Event& e);
    /// Quit and close, focus, minimising and restoring, resizing, and F3 for the debug view.
    void HandleWindowEvent(const SDL_Event& e);
    void UpdateScreen();
    void Shutdown();
    /// Makes the display requests of the game (resolution, target frame rate, vertical sync) reach this
    /// window.
    void InstallDisplayApplier();
    /// Shows the system cursor unless the game hid it, and always while the debug panel is open.
    void SyncCursor();

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    void* gl_ = nullptr;
    bool sdlStarted_ = false;
    bool quit_ = false;
    bool ignoreUserInput_ = false;
    int drawableW_ = 0, drawableH_ = 0;
    SdlInput input_;
    std::unique_ptr<engine::Runtime> runtime_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<SkinnedRenderer> skinned_;
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<RenderScale> renderScale_;
    std::unique_ptr<DebugView> debug_;
    std::unique_ptr<DebugPanel> panel_;
    int targetFrameRate_ = 0;
    bool fakeCursorShown_ = false;
    bool cursorShown_ = true;
    FrameStats stats_;
    Capture capture_;
    float lastDt_ = 1.0f / 60.0f;
};

/// Writes RGBA pixels (rows top to bottom) as a PNG; false when the file cannot be written.
bool WritePng(const std::string& path, const Capture& capture);

}  // namespace bumpa::window
