#pragma once
// Lines that any code may ask the debug view to draw this frame (a predicted path, a probe). They are
// kept until the end of the frame in which they were added; the window's debug view (F3) draws them,
// headless they are simply dropped.
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"

namespace engine {

class DebugDraw {
public:
    struct Line {
        Vector3 from, to;
        Color color;
    };
    static void AddLine(Vector3 from, Vector3 to, Color color);
    /// A polyline through the points.
    static void AddPath(const std::vector<Vector3>& points, Color color);
    static const std::vector<Line>& Lines();
    /// Drops this frame's lines (the runtime does it as a frame begins).
    static void Clear();
};

}  // namespace engine
