#pragma once
// Where world labels go on the screen so that every one stays readable: each keeps inside the screen
// and clear of the labels nearer the camera, which claim their spots first; a label in the way of a
// nearer one steps up above it (or, at the top of the screen, below it).
#include <span>

#include "engine/ui/rect_transform.h"

namespace KestroUI {

struct LabelBox {
    engine::Rect rect;  // the label's plate, canvas units, origin bottom-left
    float depth = 0;    // distance from the camera
};

/// Moves the boxes into `bounds` and apart from one another (`gap` between them where they stack).
void SeparateLabels(std::span<LabelBox> boxes, engine::Rect bounds, float gap);

/// Whether two rectangles share more than an edge.
bool Intersect(const engine::Rect& a, const engine::Rect& b);

}  // namespace KestroUI
