/*
 * Draws the debug service's options as ImGui controls and notes each control's rectangle under the
 * option's name for later lookup. A button whose option carries a confirmation text does not act
 * at once: Draw keeps the question and the option's name, and DrawQuestion shows the modal and
 * carries out the answer. Only the name is kept while the question waits, so the option is
 * searched for again when the user agrees.
 */
#include "app/window/debug_options_tab.h"

#include <imgui.h>

#include <cfloat>

#include "app/window/debug_panel_style.h"
#include "engine/debug/debug_options.h"

namespace bumpa::window {

using debug_style::kMuted;

namespace {

/// What a text option shows: its text without the blank lines around it.
std::string Trimmed(std::string s) {
    size_t first = s.find_first_not_of(" \n");
    if (first == std::string::npos) return {};
    // Cannot fail here, since a character other than blank and newline was just found. For "\n
    // ab\n", first is 2 and last is 3, so two characters are kept.
    size_t last = s.find_last_not_of(" \n");
    return s.substr(first, last - first + 1);
}

}  // namespace

void DebugOptionsTab::Clear() {
    optionRects_.clear();
    question_.clear();
}

// Only Draw fills the map and each panel frame empties it first, so an option has no rectangle
// while another tab shows.
std::optional<engine::Rect> DebugOptionsTab::OptionRect(const std::string& name) const {
    auto it = optionRects_.find(name);
    if (it == optionRects_.end()) return std::nullopt;
    return it->second;
}

void DebugOptionsTab::Draw(float fontSize) {
    using Kind = engine::DebugOption::Kind;
    auto options = engine::DebugPanelService::SortedOptions();
    if (options.empty()) ImGui::TextColored(kMuted, "No options are registered.");
    for (const engine::DebugOption* o : options) {
        // The number fields share the label "##value"; the option's address on the ID stack keeps
        // them apart.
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
                // True only in a frame where the user changed the value. With an increment of 5
                // the step buttons move by 5, or by 50 with Ctrl held. What was typed is clamped
                // before it is stored.
                if (ImGui::InputInt("##value", &value, o->increment, o->increment * 10) && o->setInt)
                    engine::DebugPanelService::SetInt(*o, o->Clamp(value));
                ImGui::EndDisabled();
                break;
            }
            case Kind::Button:
                if (ImGui::Button(o->displayName.c_str(), {-FLT_MIN, fontSize * 2.2f}) && o->invoke) {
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
        // Has to follow the control directly, as it reads ImGui's last item. For a text option
        // that is the value, not the caption above it. Options of the same name share one entry
        // and the later one wins.
        optionRects_[o->name] = debug_style::LastItemRect();
        ImGui::Spacing();
        ImGui::PopID();
    }
}

void DebugOptionsTab::DrawQuestion(float fontSize) {
    constexpr const char* kId = "Please confirm";
    // The popup is opened here and not at the button, because ImGui derives a popup's ID from the
    // ID stack: inside Draw's PushID it would differ from the one BeginPopupModal looks for.
    if (askNow_) {
        ImGui::OpenPopup(kId);
        askNow_ = false;
    }
    // Cleared before the early return below, so no answer rectangles outlive the modal.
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
    // Two buttons and the gap between them fill the row: 500 pixels with a spacing of 20 give 240
    // each.
    float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
    bool yes = ImGui::Button("Yes, clear", {half, fontSize * 2.2f});
    yesRect_ = debug_style::LastItemRect();
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Button, debug_style::Hex(0x4B3A82));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, debug_style::Hex(0x5A4698));
    bool no = ImGui::Button("Cancel", {half, fontSize * 2.2f});
    ImGui::PopStyleColor(2);
    noRect_ = debug_style::LastItemRect();
    if (yes || no) {
        // Copied because the member is emptied before the search. If no option has that name any
        // more, nothing is invoked.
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

}  // namespace bumpa::window
