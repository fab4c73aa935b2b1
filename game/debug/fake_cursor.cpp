/*
 * Replaces the system pointer with one of a list of cursor objects that follows the mouse, and
 * draws two pointer pictures in code for the sprite registry. Enabling hides the system pointer
 * and shows the current cursor; Update then moves this object and handles the keys: K and L step
 * through the list, Space swaps between the fake and the system pointer. The switching goes
 * through currentCursor, the index that ShowCurrentOnly brings into range and SetCurrentActive
 * checks.
 */
#include "game/debug/fake_cursor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/math/color.h"
#include "engine/platform/cursor.h"
#include "engine/platform/input.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "game/ui/canvas_space.h"

namespace Game::Scripts::Utilities {

namespace {

using engine::Input;
using engine::KeyCode;
using engine::Vector2;

struct Rgba {
    float r, g, b, a;
};

/// Renders `shade(x, y)` (pixel coordinates, y down) with 4×4 samples a pixel, so edges are smooth.
template <class Shade>
engine::SpritePixels Draw(int width, int height, Shade shade) {
    engine::SpritePixels p;
    p.width = width;
    p.height = height;
    p.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    Rgba c = shade(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f);
                    // Colours are summed weighted by their alpha, so transparent samples do not
                    // darken an edge.
                    sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
                }
            uint8_t* px = &p.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            float a = sum.a / 16.0f;
            // Dividing by the summed alpha takes the weight out again. A pixel half covered by
            // opaque white has sums of 8 and 8, so it stays white at 255 with an alpha of 128. An
            // empty pixel gives 0 instead of dividing by zero.
            auto channel = [&](float premultiplied) {
                return uint8_t(
                    std::lround(std::clamp(sum.a > 0 ? premultiplied / sum.a : 0.0f, 0.0f, 1.0f) * 255));
            };
            px[0] = channel(sum.r);
            px[1] = channel(sum.g);
            px[2] = channel(sum.b);
            px[3] = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
        }
    return p;
}

float SegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
    Vector2 ab{b.x - a.x, b.y - a.y}, ap{p.x - a.x, p.y - a.y};
    // Clamping keeps the nearest point on the segment: from (0, 0) to (10, 0), the point (13, 4)
    // is measured from the end and gives 5. The two ends must differ, or this divides by zero.
    float t = std::clamp((ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.0f, 1.0f);
    float dx = ap.x - ab.x * t, dy = ap.y - ab.y * t;
    return std::sqrt(dx * dx + dy * dy);
}

/// The classic arrow, white with a dark rim, its tip at the picture's top-left corner.
engine::SpritePixels DrawArrow() {
    constexpr float s = 2.0f;  // the outline below is laid out on a 32 px grid
    const std::array<Vector2, 7> shape = {Vector2{3, 3},      Vector2{3, 27},     Vector2{9, 21},
                                          Vector2{13.5f, 30}, Vector2{17.5f, 28}, Vector2{13.5f, 19.5f},
                                          Vector2{21, 19.5f}};
    const Rgba rim{0.16f, 0.12f, 0.31f, 1}, fill{1, 1, 1, 1}, shadow{0, 0, 0, 0.25f};
    auto inside = [&](Vector2 p) {
        bool in = false;
        for (size_t i = 0, j = shape.size() - 1; i < shape.size(); j = i++) {
            Vector2 a = shape[i], b = shape[j];
            // Even-odd test: each edge crossed to the right of the point flips the answer. The
            // first condition also skips level edges, whose height of zero would be the divisor.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    };
    auto edge = [&](Vector2 p) {
        float d = 1e9f;
        for (size_t i = 0, j = shape.size() - 1; i < shape.size(); j = i++)
            d = std::min(d, SegmentDistance(p, shape[i], shape[j]));
        return d;
    };
    return Draw(64, 64, [&](float x, float y) {
        Vector2 p{x / s, y / s};
        bool in = inside(p);
        float d = edge(p);
        // The order matters: the fill starts 1.4 units inside the outline, the rim covers the rest
        // of the inside and 1.2 units beyond it, and only what is left can be shadow.
        if (in && d > 1.4f) return fill;
        if (in || d <= 1.2f) return rim;
        // Testing a point moved up and to the left makes the shape appear moved the opposite way.
        Vector2 q{p.x - 1.2f, p.y - 1.6f};  // a soft drop shadow down and to the right
        if (inside(q) || edge(q) <= 1.2f) return shadow;
        return Rgba{0, 0, 0, 0};
    });
}

/// A touch mark: a soft white disc with a bright ring, as a finger on a phone screen would leave.
engine::SpritePixels DrawTouch() {
    constexpr int size = 96;
    return Draw(size, size, [](float x, float y) {
        float dx = x - size * 0.5f, dy = y - size * 0.5f;
        float d = std::sqrt(dx * dx + dy * dy);
        // Tested from the outside inwards, in pixels from the centre: clear beyond 44, the ring
        // down to 37, a thin dark line down to 34, then the disc.
        if (d > 44) return Rgba{0, 0, 0, 0};
        if (d > 37) return Rgba{1, 1, 1, 0.95f};
        if (d > 34) return Rgba{0.16f, 0.12f, 0.31f, 0.35f};
        return Rgba{1, 1, 1, 0.45f};
    });
}

}  // namespace

void FakeCursor::RegisterSprites() {
    // Looking first keeps a sprite already registered under the name and spares drawing it again,
    // so repeated calls cost little.
    if (!engine::SpriteRegistry::Find(ArrowSprite))
        engine::SpriteRegistry::Register(ArrowSprite, DrawArrow());
    if (!engine::SpriteRegistry::Find(TouchSprite))
        engine::SpriteRegistry::Register(TouchSprite, DrawTouch());
}

void FakeCursor::Awake() {
    RegisterSprites();
}

void FakeCursor::OnEnable() {
    engine::Cursor::SetVisible(false);
    ShowCurrentOnly();
    _enabled = true;
}

void FakeCursor::OnDisable() {
    // The system pointer comes back even if Space had already swapped it in; the cursor objects
    // keep their state.
    engine::Cursor::SetVisible(true);
}

void FakeCursor::Update() {
    // Runs before the key handling, whose early returns would otherwise skip the move, and also
    // while the fake cursor is hidden.
    FollowMouse();
    int count = static_cast<int>(_cursors.size());
    if (Input::GetKeyDown(KeyCode::K)) {
        if (count == 0) return;
        // Wraps at the start: with three cursors, 0 steps back to 2.
        currentCursor = currentCursor - 1 < 0 ? count - 1 : currentCursor - 1;
        ShowCurrentOnly();
    } else if (Input::GetKeyDown(KeyCode::L)) {
        if (count == 0) return;
        currentCursor = currentCursor + 1 >= count ? 0 : currentCursor + 1;
        ShowCurrentOnly();
    } else if (Input::GetKeyDown(KeyCode::Space)) {
        // Uses the old value of _enabled: if the fake cursor was on, the system pointer appears
        // and the fake one goes. The flag is flipped last for that reason.
        engine::Cursor::SetVisible(_enabled);
        SetCurrentActive(!_enabled);
        _enabled = !_enabled;
    }
}

void FakeCursor::ShowCurrentOnly() {
    int count = static_cast<int>(_cursors.size());
    // A configured index past the list would otherwise show nothing and step from nowhere.
    if (count > 0 && (currentCursor < 0 || currentCursor >= count)) currentCursor = 0;
    for (auto& c : _cursors)
        if (c) c->SetActive(false);
    // Switched on after all the others are off, so one cursor at most stays active.
    SetCurrentActive(true);
}

void FakeCursor::SetCurrentActive(bool active) {
    // Covers the empty list, for which ShowCurrentOnly leaves the index as it was.
    if (currentCursor < 0 || currentCursor >= static_cast<int>(_cursors.size())) return;
    if (auto* c = _cursors[size_t(currentCursor)].Get()) c->SetActive(active);
}

void FakeCursor::FollowMouse() {
    Vector2 mouse = Input::MousePosition();
    if (auto* rect = GetComponent<engine::RectTransform>()) {
        // A UI element is placed relative to its anchors, so the mouse position is converted
        // first; a plain transform below takes the mouse coordinates as they are.
        rect->SetAnchoredPosition(UI::AnchoredPositionAt(*rect, mouse));
        return;
    }
    transform().SetPosition({mouse.x, mouse.y, 0});
}

}  // namespace Game::Scripts::Utilities
