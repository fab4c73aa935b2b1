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

struct Walk {
    std::vector<Layer> layers;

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
        if (canvas && !root && canvas->OverrideSorting()) {
            layers.push_back(Layer{canvas->SortingOrder(), {}});
            layer = layers.size() - 1;
        }
        if (auto* group = o.GetComponent<CanvasGroup>(); group && group->Enabled()) {
            alpha *= group->Alpha();
            blocks = blocks && group->BlocksRaycasts();
        }
        for (auto* g : o.GetComponents<Graphic>())
            if (g->IsActiveAndEnabled())
                layers[layer].elements.push_back(CanvasElement{g, layout, 0, alpha, blocks});
        for (auto& child : o.Children()) Visit(*child, layout, layer, alpha, blocks, false);
    }
};

}  // namespace

std::vector<CanvasElement> CollectCanvasElements(const Scene& scene) {
    Walk walk;
    (void)scene;
    // Creation order among canvases of one sorting order, as the stable sort below keeps it.
    std::vector<Canvas*> roots;
    for (Canvas* c : Canvas::Active())
        if (c->IsRootCanvas()) roots.push_back(c);
    std::sort(roots.begin(), roots.end(),
              [](const Canvas* a, const Canvas* b) { return a->CreationOrder() < b->CreationOrder(); });
    for (Canvas* c : roots) {
        walk.layers.push_back(Layer{c->SortingOrder(), {}});
        walk.Visit(c->gameObject(), RectLayout{}, walk.layers.size() - 1, 1.0f, true, true);
    }
    std::stable_sort(walk.layers.begin(), walk.layers.end(),
                     [](const Layer& a, const Layer& b) { return a.order < b.order; });
    std::vector<CanvasElement> out;
    for (auto& layer : walk.layers)
        for (auto& e : layer.elements) {
            e.sortingOrder = layer.order;
            out.push_back(e);
        }
    return out;
}

}  // namespace engine
