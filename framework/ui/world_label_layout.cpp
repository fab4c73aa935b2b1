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
    std::vector<size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return boxes[a].depth < boxes[b].depth; });
    for (size_t i = 0; i < order.size(); ++i) {
        engine::Rect& r = boxes[order[i]].rect;
        Clamp(r, bounds);
        bool down = false;
        // Each move clears one placed box; a few of them settle any crowd a level holds, and the bound
        // keeps a stress crowd of a hundred from costing the frame.
        for (size_t tries = 0; tries < kMaxMoves; ++tries) {
            const engine::Rect* hit = nullptr;
            for (size_t j = 0; j < i && !hit; ++j)
                if (Intersect(r, boxes[order[j]].rect)) hit = &boxes[order[j]].rect;
            if (!hit) break;
            if (!down && hit->y + hit->height + gap + r.height <= bounds.y + bounds.height) {
                r.y = hit->y + hit->height + gap;
            } else {
                down = true;
                r.y = hit->y - gap - r.height;
            }
            Clamp(r, bounds);
        }
    }
}

}  // namespace KestroUI
