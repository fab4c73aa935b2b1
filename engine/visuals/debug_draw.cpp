/*
 * Collects lines in one process-wide list until Clear empties it. Lines hands out that list
 * itself, so a held reference also sees later additions and the clearing.
 */
#include "engine/visuals/debug_draw.h"

#include "engine/core/process_state.h"

namespace engine {

namespace {
std::vector<DebugDraw::Line> g_lines;
const bool g_resetRegistered = ProcessState::Register(&DebugDraw::Clear);
constexpr size_t kMaxLines = 100000;  // a runaway caller cannot eat the memory
}  // namespace

void DebugDraw::AddLine(Vector3 from, Vector3 to, Color color) {
    (void)g_resetRegistered;
    // Once the list is full, new lines are dropped silently and the earlier ones stay.
    if (g_lines.size() < kMaxLines) g_lines.push_back({from, to, color});
}

void DebugDraw::AddPath(const std::vector<Vector3>& points, Color color) {
    // Three points give two lines; an empty path or a single point gives none.
    for (size_t i = 1; i < points.size(); ++i) AddLine(points[i - 1], points[i], color);
}

const std::vector<DebugDraw::Line>& DebugDraw::Lines() {
    return g_lines;
}

void DebugDraw::Clear() {
    g_lines.clear();
}

}  // namespace engine
