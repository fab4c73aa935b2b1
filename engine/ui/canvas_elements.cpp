#include "engine/ui/canvas_elements.h"

#include <algorithm>
#include <typeinfo>

#include "engine/scene/component_cast.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"

namespace engine {

namespace {

struct Layer {
    int order;
    std::vector<CanvasElement> elements;
};

// One object under a root canvas with the components the walk asks it for, found once while the
// hierarchy and the components stay as they were. Activity and enabled flags change without either
// count moving, so they are read on every walk.
struct Node {
    const GameObject* object;
    Canvas* canvas;
    RectTransform* rect;
    CanvasGroup* group;
    uint32_t parent;  // the node above; a root canvas's own node has none
    uint32_t end;     // one past the last node of this one's subtree
    uint32_t firstGraphic, endGraphic;
    uint32_t componentCount;
};

// What one object passes down to its children during a walk. A walk for the pointer works a layout out
// only where a target needs it (most of an interface, world labels and all, is never hit).
struct Inherited {
    RectLayout layout;
    size_t layer;
    float alpha;
    bool blocks;
    bool laidOut;
};

// What a node was made from: an object's component in its list, by address and class. A component made
// where a destroyed one was is only taken for it when it is of the same class, and then everything the
// node found in it (by its class) is what a new look would find.
struct SeenComponent {
    const Component* component;
    const std::type_info* type;
    bool operator==(const SeenComponent&) const = default;
};

// Kept between walks, so that a walk over an unchanged interface reuses the room of the last one and
// asks no object for its components again: the event system walks on every pointer move.
struct Walk {
    std::vector<Layer> layers;
    size_t used = 0;
    std::vector<Canvas*> roots;
    std::vector<size_t> rootNodes;
    std::vector<Node> nodes;
    std::vector<Graphic*> graphics;
    std::vector<Inherited> inherited;
    // What the nodes were made from: the lookup stamp, the active canvases, and in the nodes' order each
    // object's components and number of children.
    GameObject::LookupStamp stamp;
    // The components version at which the seen components were last known to be the objects' own: an
    // object whose components changed since has a newer stamp (a new object too, by its transform).
    uint64_t componentsChecked = 0;
    std::vector<Canvas*> activeSeen;
    std::vector<SeenComponent> seenComponents;
    std::vector<uint32_t> seenChildren;
    std::vector<Canvas*> scratchRoots;
    // Raycast targets among the graphics before each one, as of the targets version seen: a part of
    // the interface that holds none is no business of the pointer's walk.
    std::vector<uint32_t> targetsBefore;
    uint64_t targetsSeen = ~0ull;

    size_t NewLayer(int order) {
        if (used == layers.size()) layers.push_back({});
        layers[used].order = order;
        layers[used].elements.clear();
        return used++;
    }

    void Add(const GameObject& o, uint32_t parent) {
        auto at = static_cast<uint32_t>(nodes.size());
        Node n{&o, nullptr, nullptr, nullptr, parent, 0, static_cast<uint32_t>(graphics.size()), 0, 0};
        n.componentCount = static_cast<uint32_t>(o.Components().size());
        for (auto& c : o.Components()) {
            seenComponents.push_back({c.get(), &typeid(*c)});
            // The first of each, as GetComponent finds it, asked as GetComponent asks: once for each
            // class (the interface changes, a label made or destroyed at a spawn, many times a match).
            if (!n.canvas) n.canvas = ComponentCast<Canvas>(c.get());
            if (!n.rect) n.rect = ComponentCast<RectTransform>(c.get());
            if (!n.group) n.group = ComponentCast<CanvasGroup>(c.get());
            if (auto* g = ComponentCast<Graphic>(c.get())) graphics.push_back(g);
        }
        nodes.push_back(n);
        seenChildren.push_back(static_cast<uint32_t>(o.Children().size()));
        nodes[at].endGraphic = static_cast<uint32_t>(graphics.size());
        for (auto& child : o.Children()) Add(*child, at);
        nodes[at].end = static_cast<uint32_t>(nodes.size());
    }

    // Whether the subtree of `o` is, object by object in the nodes' order, what the nodes were made
    // from. Reads only the live objects: a node's own pointers may be stale until this says yes.
    bool Same(const GameObject& o, size_t& node, size_t& component) const {
        if (node >= nodes.size() || nodes[node].object != &o || seenChildren[node] != o.Children().size())
            return false;
        size_t count = nodes[node].componentCount;
        ++node;
        if (o.ComponentsStamp() <= componentsChecked) {
            component += count;  // no component came or went on it since they were seen
        } else {
            for (auto& c : o.Components()) {
                if (component >= seenComponents.size() ||
                    !(seenComponents[component] == SeenComponent{c.get(), &typeid(*c)}))
                    return false;
                ++component;
            }
        }
        for (auto& child : o.Children())
            if (!Same(*child, node, component)) return false;
        return true;
    }

    void Refresh() {
        GameObject::LookupStamp now = GameObject::CurrentLookupStamp();
        const std::vector<Canvas*>& active = Canvas::Active();
        if (now == stamp && active == activeSeen) return;
        stamp = now;
        activeSeen = active;
        // Creation order among canvases of one sorting order, as the stable sort of layers keeps it.
        scratchRoots.clear();
        for (Canvas* c : active)
            if (c->IsRootCanvas()) scratchRoots.push_back(c);
        std::sort(scratchRoots.begin(), scratchRoots.end(),
                  [](const Canvas* a, const Canvas* b) { return a->CreationOrder() < b->CreationOrder(); });
        // The stamp moves with every change anywhere in the scene (a spawn, a pooled item): most of
        // them leave the interface as it was, and comparing it costs far less than asking every
        // object for its components again.
        if (scratchRoots == roots) {
            size_t node = 0, component = 0;
            bool same = true;
            for (size_t r = 0; r < roots.size() && same; ++r)
                same = rootNodes[r] == node && Same(roots[r]->gameObject(), node, component);
            if (same && node == nodes.size() && component == seenComponents.size()) {
                componentsChecked = now.components;
                return;
            }
        }
        componentsChecked = now.components;
        roots.swap(scratchRoots);
        targetsSeen = ~0ull;
        nodes.clear();
        seenComponents.clear();
        seenChildren.clear();
        graphics.clear();
        rootNodes.clear();
        for (Canvas* c : roots) {
            rootNodes.push_back(nodes.size());
            Add(c->gameObject(), 0);
        }
        inherited.resize(nodes.size());
    }

    bool HoldsTargets(const Node& n) {
        uint64_t now = Graphic::RaycastTargetsVersion();
        if (targetsSeen != now || targetsBefore.size() != graphics.size() + 1) {
            targetsSeen = now;
            targetsBefore.assign(1, 0);
            for (Graphic* g : graphics)
                targetsBefore.push_back(targetsBefore.back() + (g->RaycastTarget() ? 1 : 0));
        }
        // A subtree's graphics are one run of the list, from its first node's to its last node's.
        return targetsBefore[nodes[n.end - 1].endGraphic] > targetsBefore[n.firstGraphic];
    }

    // The layout of a node visited in this walk (its parents were visited before it).
    const RectLayout& LayoutOf(size_t i) {
        Inherited& here = inherited[i];
        if (!here.laidOut) {
            const Node& n = nodes[i];
            const RectLayout& up = LayoutOf(n.parent);
            here.layout =
                n.rect ? n.rect->LayoutIn(up) : RectTransform::StretchedLayoutIn(up, n.object->transform());
            here.laidOut = true;
        }
        return here.layout;
    }

    void Visit(size_t root, size_t layer, CanvasElementSet which) {
        bool targetsOnly = which == CanvasElementSet::PointerTargets;
        for (size_t i = root; i < nodes[root].end;) {
            const Node& n = nodes[i];
            if (!n.object->ActiveSelf() || (n.canvas && !n.canvas->Enabled()) ||
                (targetsOnly && !HoldsTargets(n))) {
                i = n.end;
                continue;
            }
            Inherited& here = inherited[i];
            if (i == root) {
                here = {n.canvas->RootLayout(), layer, 1.0f, true, true};
            } else {
                const Inherited& up = inherited[n.parent];
                here.layer = up.layer;
                here.alpha = up.alpha;
                here.blocks = up.blocks;
                here.laidOut = false;
                if (!targetsOnly) LayoutOf(i);
                if (n.canvas && n.canvas->OverrideSorting()) here.layer = NewLayer(n.canvas->SortingOrder());
            }
            if (n.group && n.group->Enabled()) {
                here.alpha *= n.group->Alpha();
                here.blocks = here.blocks && n.group->BlocksRaycasts();
            }
            for (uint32_t g = n.firstGraphic; g < n.endGraphic; ++g) {
                Graphic* graphic = graphics[g];
                if (targetsOnly && !(here.blocks && graphic->RaycastTarget())) continue;
                if (graphic->IsActiveAndEnabled())
                    layers[here.layer].elements.push_back(
                        CanvasElement{graphic, LayoutOf(i), 0, here.alpha, here.blocks});
            }
            ++i;
        }
    }
};

}  // namespace

void CollectCanvasElements(const Scene& scene, std::vector<CanvasElement>& out, CanvasElementSet which) {
    (void)scene;
    static Walk walk;
    walk.used = 0;
    out.clear();
    walk.Refresh();
    for (size_t r = 0; r < walk.roots.size(); ++r) {
        size_t layer = walk.NewLayer(walk.roots[r]->SortingOrder());
        walk.Visit(walk.rootNodes[r], layer, which);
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
