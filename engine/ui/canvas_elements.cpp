#include "engine/ui/canvas_elements.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"

namespace engine {

namespace {

struct Layer {
    int order;
    std::vector<CanvasElement> elements;
};

// Kept between walks, so that a walk over an unchanged interface reuses the room of the last one: the
// event system walks on every pointer move.
struct Walk {
    std::vector<Layer> layers;
    size_t used = 0;
    std::vector<Canvas*> roots;

    size_t NewLayer(int order) {
        if (used == layers.size()) layers.push_back({});
        layers[used].order = order;
        layers[used].elements.clear();
        return used++;
    }

    void Visit(const GameObject& o, const RectLayout& parent, size_t layer, float alpha, bool blocks,
               bool root) {
        if (!o.ActiveSelf()) return;
        RectLayout layout;
        auto* canvas = o.GetComponent<Canvas>();
        if (canvas && !canvas->Enabled()) return;
        if (root) {
            layout = canvas->RootLayout();
        } else if (auto* rt = o.GetComponent<RectTransform>()) {
            layout = rt->LayoutIn(parent);
        } else {
            layout = RectTransform::StretchedLayoutIn(parent, o.transform());
        }
        if (canvas && !root && canvas->OverrideSorting()) layer = NewLayer(canvas->SortingOrder());
        if (auto* group = o.GetComponent<CanvasGroup>(); group && group->Enabled()) {
            alpha *= group->Alpha();
            blocks = blocks && group->BlocksRaycasts();
        }
        for (auto& c : o.Components())
            if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->IsActiveAndEnabled())
                layers[layer].elements.push_back(CanvasElement{g, layout, 0, alpha, blocks});
        for (auto& child : o.Children()) Visit(*child, layout, layer, alpha, blocks, false);
    }
};

}  // namespace

void CollectCanvasElements(const Scene& scene, std::vector<CanvasElement>& out) {
    (void)scene;
    static Walk walk;
    walk.used = 0;
    out.clear();
    // Creation order among canvases of one sorting order, as the stable sort below keeps it.
    walk.roots.clear();
    for (Canvas* c : Canvas::Active())
        if (c->IsRootCanvas()) walk.roots.push_back(c);
    std::sort(walk.roots.begin(), walk.roots.end(),
              [](const Canvas* a, const Canvas* b) { return a->CreationOrder() < b->CreationOrder(); });
    for (Canvas* c : walk.roots) {
        size_t layer = walk.NewLayer(c->SortingOrder());
        walk.Visit(c->gameObject(), RectLayout{}, layer, 1.0f, true, true);
    }
    // A stable insertion sort of the layers in use: few, mostly in order already, and it moves no
    // element lists around (a swap keeps each list's room).
    for (size_t i = 1; i < walk.used; ++i)
        for (size_t j = i; j > 0 && walk.layers[j - 1].order > walk.layers[j].order; --j)
            std::swap(walk.layers[j - 1], walk.layers[j]);
    for (size_t i = 0; i < walk.used; ++i)
        for (CanvasElement& e : walk.layers[i].elements) {
            e.sortingOrder = walk.layers[i].order;
            out.push_back(e);
        }
}

std::vector<CanvasElement> CollectCanvasElements(const Scene& scene) {
    std::vector<CanvasElement> out;
    CollectCanvasElements(scene, out);
    return out;
}

}  // namespace engine
