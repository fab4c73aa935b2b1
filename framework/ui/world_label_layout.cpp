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
    // Kept for their room: labels are laid out once a frame.
    static std::vector<size_t> order;
    static std::vector<engine::Rect> placed;  // in the order placed, side by side for the scans below
    order.resize(boxes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return boxes[a].depth < boxes[b].depth; });
    placed.clear();
    for (size_t i = 0; i < order.size(); ++i) {
        engine::Rect& r = boxes[order[i]].rect;
        Clamp(r, bounds);
        bool down = false;
        // Each move clears one placed box; a few of them settle any crowd a level holds, and the bound
        // keeps a stress crowd of a hundred from costing the frame.
        for (size_t tries = 0; tries < kMaxMoves; ++tries) {
            const engine::Rect* hit = nullptr;
            for (const engine::Rect& p : placed)
                if (Intersect(r, p)) {
                    hit = &p;
                    break;
                }
            if (!hit) break;
            if (!down && hit->y + hit->height + gap + r.height <= bounds.y + bounds.height) {
                r.y = hit->y + hit->height + gap;
            } else {
                down = true;
                r.y = hit->y - gap - r.height;
            }
            Clamp(r, bounds);
        }
        placed.push_back(r);
    }
}

}  // namespace KestroUI
