#pragma once
// The interface's draw list regrouped into as few draw calls as its picture allows.
#include <vector>

struct ImDrawList;

namespace bumpa::window {

/// Moves each command of `list` back into the latest earlier run of the same texture, clip rectangle and
/// vertex base when nothing drawn between them covers its bounds, so that labels alternating between a
/// sprite and the font atlas draw in one call per texture. A command stays behind anything it overlaps,
/// and a callback keeps every command on its own side: the pixels come out as drawn in order. `pieces`
/// (ascending index offsets, where each drawn element began) split ImGui's joined commands so that each
/// element moves on its own bounds.
void MergeDrawRuns(ImDrawList& list, const std::vector<unsigned>& pieces);

}  // namespace bumpa::window
