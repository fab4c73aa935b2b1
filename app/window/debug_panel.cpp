/*
 * Sits between the window's events and the game, with the panel in an ImGui context of its own.
 * Consume runs between frames: it decides who gets an event and stores pointer and key state.
 * Render turns that state into one ImGui frame, draws the tabs and then records where the windows
 * ended up. The next events are tested against those recorded rectangles, so a newly opened panel
 * takes no pointer input until it has been drawn once. Init has to come first, as both do nothing
 * for the panel without a context.
 */
#include "app/window/debug_panel.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/window/debug_panel_style.h"

namespace bumpa::window {

namespace {

/// Makes the panel's context current for a scope; the game's interface renderer has its own.
class ContextScope {
public:
    // The context found here may be null; the destructor puts back whatever it was.
    explicit ContextScope(ImGuiContext* c) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(c);
    }
    ~ContextScope() { ImGui::SetCurrentContext(previous_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* previous_;
};

// ImGui looks these keys up as indices into KeysDown, which Consume fills by SDL scancode, so both
// sides must use the same numbering. The letters serve the text fields' shortcuts, such as copy,
// paste and undo.
void MapKeys(ImGuiIO& io) {
    io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
    io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
    io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
    io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
    io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
    io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
    io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
}

}  // namespace

DebugPanel::~DebugPanel() {
    if (!context_) return;
    {
        // The renderer's shutdown works on the current ImGui context, so it runs inside the scope
        // and before the context is destroyed. The scope ends first, so the previous context is
        // current again by then. The GL context must still be alive.
        ContextScope scope(context_);
        if (rendererReady_) ImGui_ImplOpenGL3_Shutdown();
    }
    ImGui::DestroyContext(context_);
}

bool DebugPanel::Init(const std::string& fontFile, int drawableWidth, int drawableHeight,
                      std::string& error) {
    context_ = ImGui::CreateContext();
    ContextScope scope(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Without these names ImGui writes no settings or log file, so the window's place is not
    // carried over to the next run.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The game (and its fake cursor) decides whether the system cursor shows.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    MapKeys(io);
    // A short side of 1080 gives 40 pixels; 360 would give 13 and is raised to 16, 1440 would give
    // 53 and is cut to 44.
    fontSize_ = std::clamp(std::round(float(std::min(drawableWidth, drawableHeight)) / 27.0f), 16.0f, 44.0f);
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    font_ =
        io.Fonts->AddFontFromFileTTF(fontFile.c_str(), fontSize_, &cfg, io.Fonts->GetGlyphRangesDefault());
    // On failure the context stays for the destructor, which skips the renderer's shutdown because
    // rendererReady_ is still false.
    if (!font_) {
        error = "cannot load the debug panel's font " + fontFile;
        return false;
    }
    debug_style::Apply(fontSize_);
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        error = "the debug panel found no OpenGL 3.3";
        return false;
    }
    rendererReady_ = true;
    return true;
}

// A call that changes nothing returns early, so it does not drop a press in progress. Closing also
// forgets the recorded windows, so stale rectangles cannot take input after reopening.
void DebugPanel::SetOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    ReleaseInput();
    if (!open_) {
        windows_.clear();
        options_.Clear();
        modalOpen_ = false;
    }
}

// Fingers still down are forgotten too: their later moves and lifts count as not taken by the
// panel.
void DebugPanel::ReleaseInput() {
    mousePressed_ = mouseHeld_ = mouseOwned_ = false;
    touchFinger_.reset();
    fingersTaken_.clear();
}

// Tests against the windows of the last drawn frame, edges included, in drawable pixels.
bool DebugPanel::Takes(float x, float y) const {
    if (modalOpen_) return true;  // a question on screen blocks the game until it is answered
    for (const engine::Rect& r : windows_)
        if (x >= r.x && y >= r.y && x <= r.x + r.width && y <= r.y + r.height) return true;
    return false;
}

bool DebugPanel::Consume(const SDL_Event& e, float sx, float sy, int dw, int dh) {
    bool touch = e.type == SDL_FINGERDOWN || e.type == SDL_FINGERMOTION || e.type == SDL_FINGERUP;
    float fx = touch ? e.tfinger.x * float(dw) : 0, fy = touch ? e.tfinger.y * float(dh) : 0;
    int64_t finger = touch ? int64_t(e.tfinger.fingerId) : 0;
    // Read before Toggle can empty fingersTaken_, so the lift that completes the gesture is still
    // reported correctly.
    bool taken = touch && fingersTaken_.count(finger) > 0;
    // The gesture is watched whether or not the panel is open; a finger the panel took still counts.
    if (e.type == SDL_FINGERDOWN) tap_.Down(finger, double(e.tfinger.timestamp) / 1000.0, {fx, fy});
    if (e.type == SDL_FINGERMOTION) tap_.Move(finger, {fx, fy});
    if (e.type == SDL_FINGERUP && tap_.Up(finger, double(e.tfinger.timestamp) / 1000.0)) {
        Toggle();
        return taken;
    }
    if (!open_ || !context_) return false;

    ContextScope scope(context_);
    ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_MOUSEMOTION:
            // SDL also sends touches as mouse events under this ID. They are ignored here because
            // the finger events below handle them already.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            io.MousePos = {float(e.motion.x) * sx, float(e.motion.y) * sy};
            // Only a drag that began on the panel is kept from the game; plain hovering reaches
            // both.
            return mouseOwned_;
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            ImVec2 p{float(e.button.x) * sx, float(e.button.y) * sy};
            io.MousePos = p;
            if (!Takes(p.x, p.y)) return false;
            // Other buttons pressed on the panel are kept from the game but have no effect in
            // ImGui.
            if (e.button.button == SDL_BUTTON_LEFT) {
                mousePressed_ = mouseHeld_ = true;
                mouseOwned_ = true;
            }
            return true;
        }
        case SDL_MOUSEBUTTONUP:
            // A release follows its press: it is the panel's even when the pointer has left it,
            // and the game's when the press began there.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseOwned_)
                return false;
            mouseHeld_ = mouseOwned_ = false;
            return true;
        case SDL_MOUSEWHEEL:
            // The wheel is judged by the last known pointer position. Its steps add up until the
            // next frame uses them.
            if (!Takes(io.MousePos.x, io.MousePos.y)) return false;
            io.MouseWheel += float(e.wheel.y);
            io.MouseWheelH += float(e.wheel.x);
            return true;
        case SDL_FINGERDOWN:
            if (!Takes(fx, fy)) return false;
            fingersTaken_.insert(finger);
            // The first finger on the panel works it like a mouse; more fingers on it are only kept away
            // from the game.
            if (!touchFinger_ && !mouseOwned_) {
                touchFinger_ = finger;
                io.MousePos = {fx, fy};
                mousePressed_ = mouseHeld_ = true;
            }
            return true;
        case SDL_FINGERMOTION:
            // Ownership is settled when the finger goes down. One that started in the game stays
            // the game's while it crosses the panel, and the other way round.
            if (!taken) return false;
            if (touchFinger_ == finger) io.MousePos = {fx, fy};
            return true;
        case SDL_FINGERUP:
            if (!taken) return false;
            fingersTaken_.erase(finger);
            if (touchFinger_ == finger) {
                io.MousePos = {fx, fy};
                // mousePressed_ is left alone, so a tap shorter than a frame still clicks.
                mouseHeld_ = false;
                touchFinger_.reset();
            }
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int code = e.key.keysym.scancode;
            // Recorded whether or not the panel takes the key, so ImGui's view of held keys stays
            // right.
            if (code >= 0 && code < int(IM_ARRAYSIZE(io.KeysDown))) io.KeysDown[code] = e.type == SDL_KEYDOWN;
            SDL_Keymod mods = SDL_GetModState();
            io.KeyShift = (mods & KMOD_SHIFT) != 0;
            io.KeyCtrl = (mods & KMOD_CTRL) != 0;
            io.KeyAlt = (mods & KMOD_ALT) != 0;
            // A release always reaches the game too, so nothing it saw go down stays held.
            return e.type == SDL_KEYDOWN && (io.WantCaptureKeyboard || modalOpen_);
        }
        case SDL_TEXTINPUT:
            if (!io.WantCaptureKeyboard) return false;
            io.AddInputCharactersUTF8(e.text.text);
            return true;
        default:
            return false;
    }
}

void DebugPanel::Render(engine::Scene& scene, const FrameStats& stats, DebugView& debugView, int width,
                        int height, float dt) {
    if (!open_ || !context_) return;
    ContextScope scope(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(width), float(height));
    // The display size is already in drawable pixels, the unit Consume uses for the pointer, so no
    // further scale applies.
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // ImGui requires a time step above zero.
    io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
    // A press and release within one frame still counts as a click.
    io.MouseDown[0] = mousePressed_ || mouseHeld_;
    mousePressed_ = false;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();

    float margin = std::round(float(width) * 0.03f);
    // Applied only when the window appears, so the user can move and resize it afterwards. At a
    // width of 1000 the margin is 30 and the window 940 wide.
    ImGui::SetNextWindowPos({margin, margin}, ImGuiCond_Appearing);
    ImGui::SetNextWindowSize({float(width) - 2 * margin, float(height) * 0.72f}, ImGuiCond_Appearing);
    bool keepOpen = true;
    options_.NewFrame();
    if (ImGui::Begin("Debug", &keepOpen, ImGuiWindowFlags_NoCollapse)) {
        if (ImGui::BeginTabBar("tabs")) {
            auto flags = [this](Tab t) {
                return pendingTab_ == t ? ImGuiTabItemFlags_SetSelected : ImGuiTabItemFlags_None;
            };
            if (ImGui::BeginTabItem("Options", nullptr, flags(Tab::Options))) {
                options_.Draw(fontSize_);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Developer", nullptr, flags(Tab::Developer))) {
                developer_.Draw(scene, stats, debugView, fontSize_);
                ImGui::EndTabItem();
            }
            // Reset once both tabs have seen it; left set, it would override the user's own tab
            // clicks in each frame.
            pendingTab_.reset();
            ImGui::EndTabBar();
        }
        options_.DrawQuestion(fontSize_);
    }
    // End is due even when Begin returned false, unlike the tab calls above.
    ImGui::End();
    RecordWindows();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Closing waits until the frame is finished: done earlier, RecordWindows would fill windows_
    // again after SetOpen had emptied it.
    if (!keepOpen) SetOpen(false);
}

void DebugPanel::RecordWindows() {
    windows_.clear();
    modalOpen_ = false;
    // Popups are in this list too, so parts of them reaching beyond the main window also take
    // input. Tooltips are left out because they follow the pointer and would block the game
    // beneath it.
    for (ImGuiWindow* w : context_->Windows) {
        if (!w->Active || w->Hidden) continue;
        if (w->Flags & ImGuiWindowFlags_Tooltip) continue;
        if (w->Flags & ImGuiWindowFlags_Modal) modalOpen_ = true;
        windows_.push_back({w->Pos.x, w->Pos.y, w->Size.x, w->Size.y});
    }
}

}  // namespace bumpa::window
