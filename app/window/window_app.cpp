/*
 * Opens an SDL window with an OpenGL 3.3 core context and drives the engine runtime in it, one
 * frame at a time. Open builds the window, then the renderers, then the runtime; RunWindowed calls
 * it once and then loops over RunFrame until something ends the run. Each frame pumps events into
 * the panel, the window state and the input, steps the runtime, draws scene, interface and panel
 * in that order, and swaps. The drawable size refreshed by UpdateScreen is shared by input
 * mapping, render scaling and capture. Process-wide hooks for display settings and the cursor
 * point back into the app, so Shutdown has to clear them.
 */
#include "app/window/window_app.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "app/window/debug_panel.h"
#include "app/window/debug_view.h"
#include "app/window/render_scale.h"
#include "app/window/scene_renderer.h"
#include "app/window/sdl_audio.h"
#include "app/window/skinned_renderer.h"
#include "app/window/ui_renderer.h"
#include "engine/core/log.h"
#include "engine/platform/cursor.h"
#include "engine/platform/input.h"
#include "engine/platform/screen.h"
#include "engine/resources/resources.h"
#include "framework/gm/display_settings.h"

namespace bumpa::window {

namespace {
using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}
}  // namespace

WindowApp::WindowApp(WindowOptions options) : options_(std::move(options)) {}

WindowApp::~WindowApp() {
    Shutdown();
}

// Works on a partly opened app as well: each step checks or resets its own handle and leaves it
// empty, so the destructor can call this after a failed Open or a second time.
void WindowApp::Shutdown() {
    // The scene goes before the GL objects its renderers hold; the context last.
    if (runtime_) {
        runtime_->NotifyQuit();
        runtime_.reset();
    }
    // Both hooks capture `this`; left installed, a later display or cursor request would call into
    // a destroyed app.
    KestroUtils::DisplaySettings::SetApplier({});
    engine::Cursor::SetApplier({});
    panel_.reset();
    renderScale_.reset();
    ui_.reset();
    scene_.reset();
    skinned_.reset();
    if (gl_) SDL_GL_DeleteContext(gl_);
    gl_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdlStarted_) SDL_Quit();  // also ends its D-Bus connection, which would otherwise leak
    sdlStarted_ = false;
    engine::Input::Reset();
}

// On failure fills `error` and returns false, leaving whatever was already created for Shutdown to
// release.
bool WindowApp::Open(std::string& error) {
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive as fingers only, never twice
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    sdlStarted_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options_.width, options_.height, flags);
    if (!window_) {
        // Some servers offer no multisampled visual; a plain one still looks fine.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options_.width, options_.height, flags);
    }
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return false;
    }
    // epoxy encodes the version as ten times the major plus the minor, so 3.3 reads as 33.
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version());
        return false;
    }
    SDL_GL_SetSwapInterval(options_.vsync ? 1 : 0);

    scene_ = std::make_unique<SceneRenderer>();
    skinned_ = std::make_unique<SkinnedRenderer>();
    ui_ = std::make_unique<UiRenderer>();
    renderScale_ = std::make_unique<RenderScale>();
    debug_ = std::make_unique<DebugView>();
    debug_->SetEnabled(options_.debugView);
    // The checks stop at the first failure, so `error` keeps the message of the initialiser that
    // failed. They need the context to be current, which creating it has done.
    if (!scene_->Init(error) || !skinned_->Init(error) ||
        !ui_->Init(engine::Resources::AssetsDirectory().string() + "/fonts", error) ||
        !renderScale_->Init(error) || !debug_->Init(error))
        return false;
    // The lambda looks up `runtime_` when the pass is drawn, not now, so it follows each runtime
    // that ResetRuntime puts in place. No runtime exists yet at this point.
    scene_->AddOpaquePass([this](const SceneDrawContext& c) { skinned_->Draw(runtime_->scene(), c); });
    // Fills the drawable size that the panel's Init takes below.
    UpdateScreen();
    panel_ = std::make_unique<DebugPanel>();
    if (!panel_->Init(engine::Resources::AssetsDirectory().string() + "/fonts/DejaVuSans.ttf", drawableW_,
                      drawableH_, error))
        return false;
    if (!options_.debugPanelTab.empty()) {
        panel_->SelectTab(options_.debugPanelTab == "developer" ? DebugPanel::Tab::Developer
                                                                : DebugPanel::Tab::Options);
        panel_->SetOpen(true);
    }
    ResetRuntime();
    return true;
}

// Routes the game's display requests to this window. The callbacks hold `this` and use
// `renderScale_`, so they may stay installed only while the app is open.
void WindowApp::InstallDisplayApplier() {
    KestroUtils::DisplayApplier applier;
    // The resolution is asked for in drawable pixels of the moment; the window keeps its size and the scene
    // keeps that fraction of it, also after a resize.
    applier.resolution = [this](int width, int height) {
        // Guards the divisions below against a window without drawable area; the request is then
        // dropped and the old scale stays.
        if (drawableW_ <= 0 || drawableH_ <= 0) return;
        // Asking for 1280×720 on a 2560×1440 drawable gives a scale of 0.5 on both axes.
        renderScale_->SetScale(float(width) / float(drawableW_), float(height) / float(drawableH_));
    };
    applier.targetFrameRate = [this](int fps) { targetFrameRate_ = fps; };
    // --no-vsync stays off whatever the game asks.
    applier.vSyncCount = [this](int count) { SDL_GL_SetSwapInterval(options_.vsync && count > 0 ? 1 : 0); };
    KestroUtils::DisplaySettings::SetApplier(std::move(applier));
}

int WindowApp::InterfaceDrawCalls() const {
    return ui_ ? ui_->DrawCalls() : 0;
}

// Without a RenderScale, before Open or after Shutdown, the scale reads as a neutral 1.
float WindowApp::RenderScaleX() const {
    return renderScale_ ? renderScale_->ScaleX() : 1.0f;
}

float WindowApp::RenderScaleY() const {
    return renderScale_ ? renderScale_->ScaleY() : 1.0f;
}

int WindowApp::FrameRateCap() const {
    // A positive rate asked for by the game wins over the command's cap; zero or a negative one
    // falls back to `fpsCap`.
    return targetFrameRate_ > 0 ? targetFrameRate_ : options_.fpsCap;
}

void WindowApp::DropRuntime() {
    if (!runtime_) return;
    runtime_->NotifyQuit();
    runtime_.reset();
}

// Replaces the runtime with a fresh one in the same window. The old one is told to quit and
// destroyed before the input state is cleared, so its shutdown code cannot leave anything behind
// in the new run's input.
void WindowApp::ResetRuntime() {
    DropRuntime();
    engine::Input::Reset();
    engine::Input::SetHasKeyboard(true);
    input_.Reset();
    // Lets RunFrame turn the fake cursor on again in the new scene.
    fakeCursorShown_ = false;
    runtime_ = std::make_unique<engine::Runtime>();
    runtime_->FrameBegan.Add([] { engine::Input::BeginFrame(); });
    // A new run may follow a reset of the process state (tests keep one window for many runs): the
    // window's hooks into it go back in.
    InstallDisplayApplier();
    engine::Cursor::SetApplier([this](bool) { SyncCursor(); });
    UpdateScreen();
}

// Reads the window's size in points and in pixels and passes it to input and engine. It runs every
// frame as well as on a size event, so a change is picked up even if its event was swallowed
// earlier.
void WindowApp::UpdateScreen() {
    WindowSize size;
    SDL_GL_GetDrawableSize(window_, &size.drawableWidth, &size.drawableHeight);
    SDL_GetWindowSize(window_, &size.windowWidth, &size.windowHeight);
    input_.SetSize(size);
    drawableW_ = size.drawableWidth;
    drawableH_ = size.drawableHeight;
    float ddpi = 0;
    int display = SDL_GetWindowDisplayIndex(window_);
    // When the display or its density is unknown, 96 dpi stands in. The factor below then scales
    // it: 96 with two pixels per point is reported as 192.
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || ddpi <= 0) ddpi = 96;
    engine::Screen::Set(drawableW_, drawableH_, ddpi * size.PixelsPerPointX());
}

engine::Vector2 WindowApp::WindowToScreen(float x, float y) const {
    return input_.Size().ToScreen(x, y);
}

engine::Vector2 WindowApp::ScreenToWindow(engine::Vector2 s) const {
    return input_.Size().ToWindow(s);
}

// Offers the event to its takers in a fixed order: F1 for the panel, the panel itself, the filter
// for ignored input, then window state and game input. Whatever an earlier taker consumes never
// reaches the later ones.
void WindowApp::Handle(const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1) {
        if (!e.key.repeat && panel_) panel_->Toggle();
        return;
    }
    const WindowSize& size = input_.Size();
    if (panel_ && panel_->Consume(e, size.PixelsPerPointX(), size.PixelsPerPointY(), drawableW_, drawableH_))
        return;
    if (ignoreUserInput_ && !KeptWhileInputIgnored(e)) return;
    HandleWindowEvent(e);
    input_.Handle(e);
}

// Focus, minimise and restore events are not on this list, so while input is ignored the runtime's
// focus and pause state does not follow the window.
bool WindowApp::KeptWhileInputIgnored(const SDL_Event& e) {
    return e.type == SDL_QUIT ||
           (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_CLOSE || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) ||
           (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F3);
}

void WindowApp::HandleWindowEvent(const SDL_Event& e) {
    if (e.type == SDL_QUIT) quit_ = true;
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F3 && !e.key.repeat && debug_) debug_->Toggle();
    if (e.type != SDL_WINDOWEVENT) return;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            runtime_->SetFocused(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            runtime_->SetFocused(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            runtime_->SetPaused(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            // Leaving the maximised state also sends this event, so the pause is lifted only if
            // there is one.
            if (runtime_->Paused()) runtime_->SetPaused(false);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateScreen();
            break;
        default:
            break;
    }
}

void WindowApp::SyncCursor() {
    // Over the open panel the game's own cursor would be drawn underneath it: the system one shows.
    bool show = engine::Cursor::Visible() || (panel_ && panel_->IsOpen());
    // SDL is called only on a change. The cursor hook calls this at once, and RunFrame calls it
    // each frame to notice the panel opening or closing.
    if (show == cursorShown_) return;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    cursorShown_ = show;
}

void WindowApp::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
}

// Returns false when the run should end. A quit event ends it before the step, with nothing drawn;
// a quit asked for by the game ends it after its last frame has been shown.
bool WindowApp::RunFrame(float dt, bool capture) {
    auto t0 = Clock::now();
    PumpEvents();
    if (quit_) return false;
    SyncCursor();
    UpdateScreen();
    const engine::Clock& clock = runtime_->clock();
    double fixedBefore = clock.FixedTime();
    runtime_->Step(dt);
    // Rounded because the difference of two accumulated times is inexact: 0.04 s at a 0.02 s step
    // may come out as 1.9999, which truncation would count as one step instead of two.
    int fixedSteps = int(std::lround((clock.FixedTime() - fixedBefore) / clock.FixedDeltaTime()));
    // The scene loads during the first frames; the cursor is turned on once it is there.
    if (options_.fakeCursor && !fakeCursorShown_)
        fakeCursorShown_ = DebugPanel::ShowFakeCursor(runtime_->scene(), true);
    auto t1 = Clock::now();
    int sceneW = 0, sceneH = 0;
    // Begin sets the size the scene and debug view are drawn at; after End, the interface and
    // panel use the full drawable size.
    renderScale_->Begin(drawableW_, drawableH_, sceneW, sceneH);
    scene_->Render(runtime_->scene(), sceneW, sceneH);
    debug_->Render(runtime_->scene(), sceneW, sceneH);
    renderScale_->End(drawableW_, drawableH_);
    ui_->Render(runtime_->scene(), drawableW_, drawableH_, dt);
    panel_->Render(runtime_->scene(), stats_, *debug_, drawableW_, drawableH_, dt);
    // Read before the swap, since the back buffer's contents are undefined afterwards. The picture
    // includes the interface and the panel.
    if (capture) {
        capture_.width = drawableW_;
        capture_.height = drawableH_;
        std::vector<uint8_t> flipped(size_t(drawableW_) * size_t(drawableH_) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, drawableW_, drawableH_, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        capture_.rgba.resize(flipped.size());
        size_t row = size_t(drawableW_) * 4;
        // OpenGL returns the bottom row first while the capture stores the top row first: at a
        // height of 720, output row 0 comes from row 719.
        for (int y = 0; y < drawableH_; ++y)
            std::copy_n(flipped.data() + size_t(drawableH_ - 1 - y) * row, row,
                        capture_.rgba.data() + size_t(y) * row);
        // Blending leaves arbitrary alpha in the framebuffer; forcing it opaque keeps the saved
        // picture from showing see-through areas.
        for (size_t i = 3; i < capture_.rgba.size(); i += 4) capture_.rgba[i] = 255;
    }
    SDL_GL_SwapWindow(window_);
    // The swap falls within the second interval, so any wait for vertical sync inside it counts as
    // drawing time.
    auto t2 = Clock::now();
    stats_.Add(Seconds(t1 - t0), Seconds(t2 - t1), scene_->LastFrame().drawCalls + skinned_->DrawCalls(),
               ui_->DrawCalls(), fixedSteps);
    return !runtime_->QuitRequested();
}

bool WritePng(const std::string& path, const Capture& c) {
    // The size is widened before multiplying, so a large picture cannot overflow int and slip past
    // the check.
    if (c.width <= 0 || c.height <= 0 || c.rgba.size() < size_t(c.width) * size_t(c.height) * 4) return false;
    return stbi_write_png(path.c_str(), c.width, c.height, 4, c.rgba.data(), c.width * 4) != 0;
}

// Returns 1 when the window cannot open or the screenshot cannot be written, otherwise the code of
// the `finish` hook, or 0 without one.
int RunWindowed(const WindowOptions& options, const SceneSetup& setup, const FrameFeed& feed,
                const app::FrameHooks& hooks) {
    WindowApp app(options);
    std::string error;
    if (!app.Open(error)) {
        std::fprintf(stderr, "bumpa: %s\n", error.c_str());
        return 1;
    }
    app.SetIgnoreUserInput(hooks.ignoreUserInput);
    SdlAudioDevices audio;  // after the window, so it closes before SDL ends
    if (setup) setup(app.runtime());

    // A screenshot run steps a fixed 1/60 s so the picture does not depend on how fast the machine is;
    // a recorded or replayed run does too, at the pace of 60 frames a second.
    bool fixedStep = !options.screenshotPath.empty() || hooks.fixedStep;
    bool paced = options.screenshotPath.empty();
    auto last = Clock::now();
    for (int frame = 1;; ++frame) {
        auto start = Clock::now();
        // The real step is capped at a quarter second, so after a two-second stall the game
        // advances by 0.25 s, not 2.
        float dt = fixedStep ? 1.0f / 60.0f : float(std::min(Seconds(start - last), 0.25));
        // `last` was taken just before the loop, so the first measured step would be almost zero.
        if (frame == 1 && !fixedStep) dt = 1.0f / 60.0f;
        last = start;
        // Frames count from 1, so a limit of 3 ends after the third; zero or less sets no limit,
        // and then no screenshot is taken either.
        bool lastFrame = options.frames > 0 && frame >= options.frames;
        bool capture = lastFrame && !options.screenshotPath.empty();
        if (feed) feed(frame, app);
        // The hook has the last word on the step, even over a fixed one.
        if (hooks.beforeStep) dt = hooks.beforeStep(app.runtime(), dt);
        bool keepGoing = app.RunFrame(dt, capture);
        if (capture && !WritePng(options.screenshotPath, app.LastCapture())) {
            std::fprintf(stderr, "bumpa: cannot write the screenshot %s\n", options.screenshotPath.c_str());
            return 1;
        }
        if (!keepGoing || lastFrame) break;
        double minFrame = app.FrameRateCap() > 0 ? 1.0 / app.FrameRateCap() : 0;
        // A recorded or replayed run ignores the frame rate cap and keeps to its own step.
        if (hooks.fixedStep) minFrame = app::kFixedStep;
        if (paced && minFrame > 0) {
            // Time already spent, including a wait in the swap, is deducted: at a cap of 50 a
            // frame lasts 20 ms, so after 4 ms of work it sleeps 16.
            double spent = Seconds(Clock::now() - start);
            if (spent < minFrame)
                std::this_thread::sleep_for(std::chrono::duration<double>(minFrame - spent));
        }
    }
    // Runs before the quit notice, so the hook still sees the runtime as the last frame left it.
    int code = hooks.finish ? hooks.finish(app.runtime()) : 0;
    app.runtime().NotifyQuit();
    if (options.stats) std::printf("%s\n", app.Stats().Summary().c_str());
    return code;
}

}  // namespace bumpa::window
