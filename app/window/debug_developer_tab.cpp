/*
 * Draws the developer page of the debug panel with ImGui, where one call both shows a control and
 * reports its change. For the switches, the current value is copied into a local each frame and
 * written back only on a click, so a change made elsewhere appears by itself. Frame times come
 * first, then the switches and the bug report, then the object tree and the log.
 */
#include "app/window/debug_developer_tab.h"

#include <imgui.h>

#include <algorithm>
#include <vector>

#include "app/replay_session.h"
#include "app/window/debug_panel_style.h"
#include "app/window/debug_view.h"
#include "app/window/frame_stats.h"
#include "engine/core/log.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/data/player_data.h"
#include "game/data/stat_keys.h"
#include "game/debug/fake_cursor.h"
#include "plugins/stats/player_stats.h"

namespace bumpa::window {

using debug_style::Hex;
using debug_style::kAccent;
using debug_style::kDim;
using debug_style::kMuted;

namespace {

// Has to find a switched-off cursor as well, since Draw shows its state and ShowFakeCursor turns
// it on again.
Game::Scripts::Utilities::FakeCursor* FindFakeCursor(engine::Scene& scene) {
    for (const auto& root : scene.Roots())
        if (auto* c = root->GetComponentInChildren<Game::Scripts::Utilities::FakeCursor>(true)) return c;
    return nullptr;
}

}  // namespace

void DebugDeveloperTab::Draw(engine::Scene& scene, const FrameStats& stats, DebugView& debugView,
                             float fontSize) {
    DrawFrameTimes(stats, fontSize);
    ImGui::Separator();
    bool view = debugView.Enabled();
    if (ImGui::Checkbox("Debug view (F3)", &view)) debugView.SetEnabled(view);
    if (auto* cursor = FindFakeCursor(scene)) {
        // Both flags count: a disabled component on an active object shows as off, and ticking the
        // box then sets both.
        bool on = cursor->gameObject().ActiveSelf() && cursor->Enabled();
        if (ImGui::Checkbox("Fake cursor (K / L / Space)", &on)) ShowFakeCursor(scene, on);
    }
    DrawSettingSwitches();
    // Between frames (the panel draws after the step), so the report's replay ends on a whole frame.
    if (ImGui::Button("Save bug report")) {
        std::string error;
        auto folder = app::ReplaySession::SaveBugReport(error);
        // The button reports true for a single frame, so the outcome is kept in a member to stay
        // on screen.
        bugReportNote_ = folder ? "Saved in " + folder->string() : "Not saved: " + error;
        engine::Log::Info("Bug report: " + bugReportNote_);
    }
    if (!bugReportNote_.empty()) ImGui::TextColored(kMuted, "%s", bugReportNote_.c_str());
    ImGui::Separator();
    if (ImGui::CollapsingHeader("Scene objects")) {
        for (const auto& root : scene.Roots()) DrawObject(*root);
    }
    if (ImGui::CollapsingHeader("Log", ImGuiTreeNodeFlags_DefaultOpen)) DrawLog(fontSize);
}

void DebugDeveloperTab::DrawSettingSwitches() {
    using Game::Scripts::Models::PlayerData;
    using Game::Scripts::Models::StatKeys;
    // The Sound key stands for all three switches here.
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

bool DebugDeveloperTab::ShowFakeCursor(engine::Scene& scene, bool show) {
    auto* cursor = FindFakeCursor(scene);
    if (!cursor) return false;
    // The component is enabled even when hiding, so from here on the object's active flag alone
    // decides.
    cursor->SetEnabled(true);
    cursor->gameObject().SetActive(show);
    return true;
}

void DebugDeveloperTab::DrawFrameTimes(const FrameStats& stats, float fontSize) {
    static constexpr size_t kShown = 240;
    auto plot = [fontSize](const char* label, const std::vector<double>& seconds) {
        // Takes the newest samples: with 1000 recorded, n is 240 and the copy starts at index 760.
        // With none, n is 0 and the text shows 0.00 ms.
        size_t n = std::min(seconds.size(), kShown);
        std::vector<float> ms(n);
        for (size_t i = 0; i < n; ++i) ms[i] = float(seconds[seconds.size() - n + i] * 1000.0);
        std::vector<double> recent(seconds.end() - long(n), seconds.end());
        double p50 = FrameStats::Percentile(recent, 50), p95 = FrameStats::Percentile(recent, 95);
        // The scale follows the 95th percentile, so a rare spike is cut off rather than flattening
        // the curve: a p95 of 20 ms gives 30 ms, one of 10 ms gives the floor of 16.7.
        float top = std::max(16.7f, float(p95) * 1.5f);
        ImGui::Text("%s  %.2f ms", label, n ? ms.back() : 0.0f);
        ImGui::SameLine();
        ImGui::TextColored(kMuted, "p50 %.2f  p95 %.2f", p50, p95);
        // The ## hides the label while still giving each plot its own id.
        ImGui::PlotLines((std::string("##") + label).c_str(), ms.data(), int(n), 0, nullptr, 0.0f, top,
                         {ImGui::GetContentRegionAvail().x, fontSize * 3.0f});
    };
    plot("Update", stats.UpdateSeconds());
    plot("Render", stats.RenderSeconds());
}

void DebugDeveloperTab::DrawObject(engine::GameObject& object) {
    bool leaf = object.Children().empty() && object.Components().empty();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (leaf) flags |= ImGuiTreeNodeFlags_Leaf;
    bool active = object.ActiveInHierarchy();
    if (!active) ImGui::PushStyleColor(ImGuiCol_Text, kDim);
    // The address is the id, so objects with the same name open separately.
    bool open = ImGui::TreeNodeEx(static_cast<void*>(&object), flags, "%s", object.Name().c_str());
    if (!active) ImGui::PopStyleColor();
    // A closed node must not reach TreePop; an open one must, leaves included.
    if (!open) return;
    for (const auto& c : object.Components()) {
        ImGui::TextColored(c->Enabled() && active ? kAccent : kDim, "  [%s]", c->TypeName());
    }
    for (const auto& child : object.Children()) DrawObject(*child);
    ImGui::TreePop();
}

void DebugDeveloperTab::DrawLog(float fontSize) {
    static const char* kLevels[] = {"Debug", "Info", "Warning", "Error"};
    ImGui::SetNextItemWidth(fontSize * 7);
    // The index is cast to LogLevelFilter below, so kLevels has to keep that enum's order.
    ImGui::Combo("Level", &logFilter_, kLevels, IM_ARRAYSIZE(kLevels));
    ImGui::SameLine();
    if (ImGui::Button("Clear")) log_.Clear();
    auto lines = log_.Lines(static_cast<LogLevelFilter>(logFilter_));
    constexpr size_t kShown = 300;
    // With 1000 lines the list starts at index 700.
    size_t first = lines.size() > kShown ? lines.size() - kShown : 0;
    ImGui::BeginChild("log", {0, std::max(ImGui::GetContentRegionAvail().y, fontSize * 12)}, true);
    // Read before the lines are added: the view follows new lines only if it was at the bottom,
    // and stays put for someone who scrolled up.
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
    // Needed whatever BeginChild returned.
    ImGui::EndChild();
}

}  // namespace bumpa::window
