#include "framework/ui/world_label_layout.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace KestroUI {

namespace {

constexpr size_t kMaxMoves = 12;

void Clamp(engine::Rect& r, const engine::Rect& bounds) {
    r.x = std::clamp(r.x, bounds.x, std::max(bounds.x, bounds.x + bounds.width - r.width));
    r.y = std::clamp(r.y, bounds.y, std::max(bounds.y, bounds.y + bounds.height - r.height));
}

}  // namespace

bool Intersect(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

void SeparateLabels(std::span<LabelBox> boxes, engine::Rect bounds, float gap) {
    // A placed box by its edges, summed once: the scans below compare edges only, as Intersect would.
    struct Edges {
        float left, right, bottom, top;
    };
    // Kept for their room: labels are laid out once a frame.
    static std::vector<size_t> order;
    static std::vector<Edges> placed;  // in the order placed, side by side for the scans below
    order.resize(boxes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return boxes[a].depth < boxes[b].depth; });
    placed.clear();
    for (size_t i = 0; i < order.size(); ++i) {
        engine::Rect& r = boxes[order[i]].rect;
        Clamp(r, bounds);
        // Once clamped a box only moves up or down: clamping it again leaves its x as it is.
        float right = r.x + r.width;
        bool down = false;
        // Each move clears one placed box; a few of them settle any crowd a level holds, and the bound
        // keeps a stress crowd of a hundred from costing the frame.
        for (size_t tries = 0; tries < kMaxMoves; ++tries) {
            const Edges* hit = nullptr;
            float top = r.y + r.height;
            for (const Edges& p : placed)
                if (r.x < p.right && p.left < right && r.y < p.top && p.bottom < top) {
                    hit = &p;
                    break;
                }
            if (!hit) break;
            if (!down && hit->top + gap + r.height <= bounds.y + bounds.height) {
                r.y = hit->top + gap;
            } else {
                down = true;
                r.y = hit->bottom - gap - r.height;
            }
            Clamp(r, bounds);
        }
        placed.push_back({r.x, r.x + r.width, r.y, r.y + r.height});
    }
}

}  // namespace KestroUI
