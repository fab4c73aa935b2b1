#pragma once
// The debug panel's look, shared by the panel and its tabs: its colours, its ImGui style for a text size,
// and where the last drawn item landed.
#include <imgui.h>

#include <cstdint>

#include "engine/ui/rect_transform.h"

namespace bumpa::window::debug_style {

inline ImVec4 Hex(uint32_t rgb, float alpha = 1.0f) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f,
            alpha};
}

inline const ImVec4 kMuted = Hex(0xC9BFEF);
inline const ImVec4 kDim = Hex(0x8C82B0);
inline const ImVec4 kAccent = Hex(0xFF4F8B);

/// Sets the current context's style, its measures scaled to `fontSize`.
void Apply(float fontSize);
/// Where the last item was drawn (drawable pixels, origin top-left).
engine::Rect LastItemRect();

}  // namespace bumpa::window::debug_style
