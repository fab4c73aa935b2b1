#pragma once
// The one walk over every canvas that both the renderer and the event system use, so what is drawn on
// top is what takes the pointer: canvases by sorting order (ties by creation), then hierarchy order.
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Scene;

struct CanvasElement {
    Graphic* graphic = nullptr;
    RectLayout layout;
    int sortingOrder = 0;
    /// The product of the canvas groups' alphas above the graphic.
    float groupAlpha = 1.0f;
    /// No canvas group above switches raycasts off.
    bool blocksRaycasts = true;
};

/// What a walk gives: every drawn element, or only those a pointer can hit (raycast targets under no
/// canvas group that stops raycasts), in the same order, for the pointer's walk on every move.
enum class CanvasElementSet { Drawn, PointerTargets };

/// Every active, enabled graphic on an active canvas, back to front. Valid until the scene changes.
std::vector<CanvasElement> CollectCanvasElements(const Scene& scene);
/// The same (or the pointer's targets among them) into `out` (cleared first), reusing its room: no
/// allocation once the interface's size has been seen. Not reentrant (one walk at a time, on the main
/// thread).
void CollectCanvasElements(const Scene& scene, std::vector<CanvasElement>& out,
                           CanvasElementSet which = CanvasElementSet::Drawn);

}  // namespace engine
