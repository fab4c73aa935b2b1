#include "app/window/debug_panel.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/replay_session.h"
#include "app/window/debug_view.h"
#include "app/window/frame_stats.h"
#include "engine/core/log.h"
#include "engine/debug/debug_options.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/data/player_data.h"
#include "game/data/stat_keys.h"
#include "game/debug/fake_cursor.h"
#include "plugins/stats/player_stats.h"

namespace bumpa::window {

namespace {

/// Makes the panel's context current for a scope; the game's interface renderer has its own.
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* c) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(c);
    }
    ~ContextScope() { ImGui::SetCurrentContext(previous_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* previous_;
};

ImVec4 Hex(uint32_t rgb, float alpha = 1.0f) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f,
            alpha};
}

const ImVec4 kMuted = Hex(0xC9BFEF);
const ImVec4 kDim = Hex(0x8C82B0);
const ImVec4 kAccent = Hex(0xFF4F8B);

void ApplyStyle(float fontSize) {
    ImGui::StyleColorsDark();
    ImGuiStyle& s = ImGui::GetStyle();
    s.ScaleAllSizes(fontSize / 13.0f);
    s.WindowRounding = fontSize * 0.9f;
    s.ChildRounding = s.FrameRounding = s.PopupRounding = s.GrabRounding = s.TabRounding = fontSize * 0.45f;
    s.ScrollbarSize = fontSize * 0.9f;
    s.WindowBorderSize = 0;
    s.WindowTitleAlign = {0.5f, 0.5f};
    ImVec4* c = s.Colors;
    c[ImGuiCol_WindowBg] = Hex(0x2A1F4E, 0.97f);
    c[ImGuiCol_ChildBg] = Hex(0x211842);
    c[ImGuiCol_PopupBg] = Hex(0x34275F, 0.99f);
    c[ImGuiCol_TitleBg] = c[ImGuiCol_TitleBgActive] = c[ImGuiCol_TitleBgCollapsed] = Hex(0xFF4F8B);
    c[ImGuiCol_FrameBg] = Hex(0x3D2F6B);
    c[ImGuiCol_FrameBgHovered] = Hex(0x4B3A82);
    c[ImGuiCol_FrameBgActive] = Hex(0x5A4698);
    c[ImGuiCol_Button] = Hex(0xFF4F8B);
    c[ImGuiCol_ButtonHovered] = Hex(0xFF6FA1);
    c[ImGuiCol_ButtonActive] = Hex(0xE23A75);
    c[ImGuiCol_Header] = Hex(0x4B3A82);
    c[ImGuiCol_HeaderHovered] = Hex(0x5A4698);
    c[ImGuiCol_HeaderActive] = Hex(0x6A55AE);
    c[ImGuiCol_Tab] = Hex(0x3D2F6B);
    c[ImGuiCol_TabHovered] = Hex(0xFF6FA1);
    c[ImGuiCol_TabActive] = Hex(0xFF4F8B);
    c[ImGuiCol_TabUnfocused] = Hex(0x3D2F6B);
    c[ImGuiCol_TabUnfocusedActive] = Hex(0xFF4F8B);
    c[ImGuiCol_CheckMark] = Hex(0xFFD23F);
    c[ImGuiCol_PlotLines] = Hex(0x5BE7C4);
    c[ImGuiCol_PlotHistogram] = Hex(0xFFD23F);
    c[ImGuiCol_Separator] = Hex(0x4B3A82);
    c[ImGuiCol_ModalWindowDimBg] = Hex(0x000000, 0.55f);
}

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

engine::Rect LastItemRect() {
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

/// What a text option shows: its text without the blank lines around it.
std::string Trimmed(std::string s) {
    size_t first = s.find_first_not_of(" \n");
    if (first == std::string::npos) return {};
    size_t last = s.find_last_not_of(" \n");
    return s.substr(first, last - first + 1);
}

Game::Scripts::Utilities::FakeCursor* FindFakeCursor(engine::Scene& scene) {
    for (const auto& root : scene.Roots())
        if (auto* c = root->GetComponentInChildren<Game::Scripts::Utilities::FakeCursor>(true)) return c;
    return nullptr;
}

}  // namespace

DebugPanel::~DebugPanel() {
    if (!context_) return;
    {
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
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The game (and its fake cursor) decides whether the system cursor shows.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    MapKeys(io);
    fontSize_ = std::clamp(std::round(float(std::min(drawableWidth, drawableHeight)) / 27.0f), 16.0f, 44.0f);
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    font_ =
        io.Fonts->AddFontFromFileTTF(fontFile.c_str(), fontSize_, &cfg, io.Fonts->GetGlyphRangesDefault());
    if (!font_) {
        error = "cannot load the debug panel's font " + fontFile;
        return false;
    }
    ApplyStyle(fontSize_);
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        error = "the debug panel found no OpenGL 3.3";
        return false;
    }
    rendererReady_ = true;
    return true;
}

void DebugPanel::SetOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    ReleaseInput();
    if (!open_) {
        windows_.clear();
        optionRects_.clear();
        question_.clear();
        modalOpen_ = false;
    }
}

void DebugPanel::ReleaseInput() {
    mousePressed_ = mouseHeld_ = mouseOwned_ = false;
    touchFinger_.reset();
    fingersTaken_.clear();
}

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
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            io.MousePos = {float(e.motion.x) * sx, float(e.motion.y) * sy};
            return mouseOwned_;
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            ImVec2 p{float(e.button.x) * sx, float(e.button.y) * sy};
            io.MousePos = p;
            if (!Takes(p.x, p.y)) return false;
            if (e.button.button == SDL_BUTTON_LEFT) {
                mousePressed_ = mouseHeld_ = true;
                mouseOwned_ = true;
            }
            return true;
        }
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseOwned_)
                return false;
            mouseHeld_ = mouseOwned_ = false;
            return true;
        case SDL_MOUSEWHEEL:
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
            if (!taken) return false;
            if (touchFinger_ == finger) io.MousePos = {fx, fy};
            return true;
        case SDL_FINGERUP:
            if (!taken) return false;
            fingersTaken_.erase(finger);
            if (touchFinger_ == finger) {
                io.MousePos = {fx, fy};
                mouseHeld_ = false;
                touchFinger_.reset();
            }
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int code = e.key.keysym.scancode;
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
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
    // A press and release within one frame still counts as a click.
    io.MouseDown[0] = mousePressed_ || mouseHeld_;
    mousePressed_ = false;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();

    float margin = std::round(float(width) * 0.03f);
    ImGui::SetNextWindowPos({margin, margin}, ImGuiCond_Appearing);
    ImGui::SetNextWindowSize({float(width) - 2 * margin, float(height) * 0.72f}, ImGuiCond_Appearing);
    bool keepOpen = true;
    optionRects_.clear();
    if (ImGui::Begin("Debug", &keepOpen, ImGuiWindowFlags_NoCollapse)) {
        if (ImGui::BeginTabBar("tabs")) {
            auto flags = [this](Tab t) {
                return pendingTab_ == t ? ImGuiTabItemFlags_SetSelected : ImGuiTabItemFlags_None;
            };
            if (ImGui::BeginTabItem("Options", nullptr, flags(Tab::Options))) {
                DrawOptions();
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Developer", nullptr, flags(Tab::Developer))) {
                DrawDeveloper(scene, stats, debugView);
                ImGui::EndTabItem();
            }
            pendingTab_.reset();
            ImGui::EndTabBar();
        }
        DrawQuestion();
    }
    ImGui::End();
    RecordWindows();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (!keepOpen) SetOpen(false);
}

void DebugPanel::RecordWindows() {
    windows_.clear();
    modalOpen_ = false;
    for (ImGuiWindow* w : context_->Windows) {
        if (!w->Active || w->Hidden) continue;
        if (w->Flags & ImGuiWindowFlags_Tooltip) continue;
        if (w->Flags & ImGuiWindowFlags_Modal) modalOpen_ = true;
        windows_.push_back({w->Pos.x, w->Pos.y, w->Size.x, w->Size.y});
    }
}

std::optional<engine::Rect> DebugPanel::OptionRect(const std::string& name) const {
    auto it = optionRects_.find(name);
    if (it == optionRects_.end()) return std::nullopt;
    return it->second;
}

void DebugPanel::DrawOptions() {
    using Kind = engine::DebugOption::Kind;
    auto options = engine::DebugPanelService::SortedOptions();
    if (options.empty()) ImGui::TextColored(kMuted, "No options are registered.");
    for (const engine::DebugOption* o : options) {
        ImGui::PushID(o);
        switch (o->kind) {
            case Kind::Text: {
                ImGui::TextColored(kMuted, "%s", o->displayName.c_str());
                std::string value = Trimmed(o->text ? o->text() : std::string());
                ImGui::Indent();
                ImGui::TextWrapped("%s", value.empty() ? "-" : value.c_str());
                ImGui::Unindent();
                break;
            }
            case Kind::Int: {
                ImGui::TextColored(kMuted, "%s", o->displayName.c_str());
                int value = o->getInt ? o->getInt() : 0;
                ImGui::SetNextItemWidth(-FLT_MIN);
                ImGui::BeginDisabled(o->ReadOnly());
                if (ImGui::InputInt("##value", &value, o->increment, o->increment * 10) && o->setInt)
                    engine::DebugPanelService::SetInt(*o, o->Clamp(value));
                ImGui::EndDisabled();
                break;
            }
            case Kind::Button:
                if (ImGui::Button(o->displayName.c_str(), {-FLT_MIN, fontSize_ * 2.2f}) && o->invoke) {
                    if (o->confirmation.empty()) {
                        engine::DebugPanelService::Invoke(*o);
                    } else {
                        question_ = o->confirmation;
                        questionOption_ = o->name;
                        askNow_ = true;
                    }
                }
                break;
        }
        optionRects_[o->name] = LastItemRect();
        ImGui::Spacing();
        ImGui::PopID();
    }
}

void DebugPanel::DrawQuestion() {
    constexpr const char* kId = "Please confirm";
    if (askNow_) {
        ImGui::OpenPopup(kId);
        askNow_ = false;
    }
    yesRect_.reset();
    noRect_.reset();
    ImGui::SetNextWindowSize({ImGui::GetIO().DisplaySize.x * 0.8f, 0});
    ImGui::SetNextWindowPos({ImGui::GetIO().DisplaySize.x * 0.5f, ImGui::GetIO().DisplaySize.y * 0.45f},
                            ImGuiCond_Always, {0.5f, 0.5f});
    if (!ImGui::BeginPopupModal(kId, nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove)) return;
    ImGui::Spacing();
    ImGui::TextWrapped("%s", question_.c_str());
    ImGui::TextColored(kMuted, "The game quits afterwards.");
    ImGui::Spacing();
    float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
    bool yes = ImGui::Button("Yes, clear", {half, fontSize_ * 2.2f});
    yesRect_ = LastItemRect();
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Button, Hex(0x4B3A82));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, Hex(0x5A4698));
    bool no = ImGui::Button("Cancel", {half, fontSize_ * 2.2f});
    ImGui::PopStyleColor(2);
    noRect_ = LastItemRect();
    if (yes || no) {
        std::string option = questionOption_;
        question_.clear();
        questionOption_.clear();
        ImGui::CloseCurrentPopup();
        if (yes)
            for (const engine::DebugOption* o : engine::DebugPanelService::SortedOptions())
                if (o->name == option && o->invoke) {
                    engine::DebugPanelService::Invoke(*o);
                    break;
                }
    }
    ImGui::EndPopup();
}

void DebugPanel::DrawDeveloper(engine::Scene& scene, const FrameStats& stats, DebugView& debugView) {
    DrawFrameTimes(stats);
    ImGui::Separator();
    bool view = debugView.Enabled();
    if (ImGui::Checkbox("Debug view (F3)", &view)) debugView.SetEnabled(view);
    if (auto* cursor = FindFakeCursor(scene)) {
        bool on = cursor->gameObject().ActiveSelf() && cursor->Enabled();
        if (ImGui::Checkbox("Fake cursor (K / L / Space)", &on)) ShowFakeCursor(scene, on);
    }
    DrawSettingSwitches();
    // Between frames (the panel draws after the step), so the report's replay ends on a whole frame.
    if (ImGui::Button("Save bug report")) {
        std::string error;
        auto folder = app::ReplaySession::SaveBugReport(error);
        bugReportNote_ = folder ? "Saved in " + folder->string() : "Not saved: " + error;
        engine::Log::Info("Bug report: " + bugReportNote_);
    }
    if (!bugReportNote_.empty()) ImGui::TextColored(kMuted, "%s", bugReportNote_.c_str());
    ImGui::Separator();
    if (ImGui::CollapsingHeader("Scene objects")) {
        for (const auto& root : scene.Roots()) DrawObject(*root);
    }
    if (ImGui::CollapsingHeader("Log", ImGuiTreeNodeFlags_DefaultOpen)) DrawLog();
}

bool DebugPanel::ShowFakeCursor(engine::Scene& scene, bool show) {
    auto* cursor = FindFakeCursor(scene);
    if (!cursor) return false;
    cursor->SetEnabled(true);
    cursor->gameObject().SetActive(show);
    return true;
}

void DebugPanel::DrawSettingSwitches() {
    using Game::Scripts::Models::PlayerData;
    using Game::Scripts::Models::StatKeys;
    if (!Plugins::OrvStats::PlayerStats::HasStat(StatKeys::Sound))
        return;  // before the game loaded its stats
    PlayerData& data = PlayerData::Instance();
    auto toggle = [](const char* label, bool value, auto set) {
        if (ImGui::Checkbox(label, &value)) set(value);
    };
    toggle("Sound", data.Sound(), [&](bool v) { data.SetSound(v); });
    toggle("Music", data.Music(), [&](bool v) { data.SetMusic(v); });
    toggle("Vibration", data.Vibration(), [&](bool v) { data.SetVibration(v); });
}

void DebugPanel::DrawFrameTimes(const FrameStats& stats) {
    static constexpr size_t kShown = 240;
    auto plot = [this](const char* label, const std::vector<double>& seconds) {
        size_t n = std::min(seconds.size(), kShown);
        std::vector<float> ms(n);
        for (size_t i = 0; i < n; ++i) ms[i] = float(seconds[seconds.size() - n + i] * 1000.0);
        std::vector<double> recent(seconds.end() - long(n), seconds.end());
        double p50 = FrameStats::Percentile(recent, 50), p95 = FrameStats::Percentile(recent, 95);
        float top = std::max(16.7f, float(p95) * 1.5f);
        ImGui::Text("%s  %.2f ms", label, n ? ms.back() : 0.0f);
        ImGui::SameLine();
        ImGui::TextColored(kMuted, "p50 %.2f  p95 %.2f", p50, p95);
        ImGui::PlotLines((std::string("##") + label).c_str(), ms.data(), int(n), 0, nullptr, 0.0f, top,
                         {ImGui::GetContentRegionAvail().x, fontSize_ * 3.0f});
    };
    plot("Update", stats.UpdateSeconds());
    plot("Render", stats.RenderSeconds());
}

void DebugPanel::DrawObject(engine::GameObject& object) {
    bool leaf = object.Children().empty() && object.Components().empty();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (leaf) flags |= ImGuiTreeNodeFlags_Leaf;
    bool active = object.ActiveInHierarchy();
    if (!active) ImGui::PushStyleColor(ImGuiCol_Text, kDim);
    bool open = ImGui::TreeNodeEx(static_cast<void*>(&object), flags, "%s", object.Name().c_str());
    if (!active) ImGui::PopStyleColor();
    if (!open) return;
    for (const auto& c : object.Components()) {
        ImGui::TextColored(c->Enabled() && active ? kAccent : kDim, "  [%s]", c->TypeName());
    }
    for (const auto& child : object.Children()) DrawObject(*child);
    ImGui::TreePop();
}

void DebugPanel::DrawLog() {
    static const char* kLevels[] = {"Debug", "Info", "Warning", "Error"};
    ImGui::SetNextItemWidth(fontSize_ * 7);
    ImGui::Combo("Level", &logFilter_, kLevels, IM_ARRAYSIZE(kLevels));
    ImGui::SameLine();
    if (ImGui::Button("Clear")) log_.Clear();
    auto lines = log_.Lines(static_cast<LogLevelFilter>(logFilter_));
    constexpr size_t kShown = 300;
    size_t first = lines.size() > kShown ? lines.size() - kShown : 0;
    ImGui::BeginChild("log", {0, std::max(ImGui::GetContentRegionAvail().y, fontSize_ * 12)}, true);
    bool atBottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f;
    for (size_t i = first; i < lines.size(); ++i) {
        const auto& l = lines[i];
        ImVec4 colour = l.type == engine::LogType::Log       ? Hex(0xF4F1FF)
                        : l.type == engine::LogType::Warning ? Hex(0xFFD23F)
                                                             : Hex(0xFF6B6B);
        if (l.type == engine::LogType::Warning && l.text.starts_with("[DEBUG] ")) colour = kMuted;
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::TextWrapped("%s", l.text.c_str());
        ImGui::PopStyleColor();
    }
    if (atBottom) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

}  // namespace bumpa::window
