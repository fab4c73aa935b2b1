/*
 * Gives the current ImGui context the panel's sizes and colours, and converts ImGui's last item
 * into the engine's rectangle.
 */
#include "app/window/debug_panel_style.h"

namespace bumpa::window::debug_style {

void Apply(float fontSize) {
    ImGui::StyleColorsDark();
    ImGuiStyle& s = ImGui::GetStyle();
    // 13 is the pixel size of ImGui's default font, so a size of 26 doubles the measures. The call
    // multiplies what is there, so a second Apply on the same context would scale them again.
    s.ScaleAllSizes(fontSize / 13.0f);
    // Set after the scaling because these values already follow the font size: at 40 the window's
    // rounding is 36 and the others are 18.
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

engine::Rect LastItemRect() {
    // Corners (10, 20) and (110, 50) become origin (10, 20) with size 100 by 30.
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

}  // namespace bumpa::window::debug_style
