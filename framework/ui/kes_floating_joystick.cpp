/*
 * Turns one finger's drag into a direction vector of length 0 to 1. The stick is hidden until a
 * press, which places its background under the finger and makes that point the centre. Drags are
 * measured from there, and lifting the finger zeroes the input and hides the stick again. The
 * stored pointer id ties these calls together, so other fingers are ignored meanwhile.
 */
#include "framework/ui/kes_floating_joystick.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/sprite.h"

namespace KestroUI {

namespace {

/// A round picture: a soft disc filled with `fill` out to the rim, a `rim`-coloured band at the edge.
engine::SpritePixels DrawDisc(int size, float rimWidth, engine::Color fill, engine::Color rim) {
    engine::SpritePixels p;
    p.width = p.height = size;
    p.rgba.resize(size_t(size) * size_t(size) * 4);
    float r = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distances are taken from pixel centres, hence the half. With size 256 and rim 14, r
            // is 128: the fill colour reaches to distance 113, the rim colour takes over by 114,
            // and opacity falls from full at 126 to none at 127.
            float dx = x + 0.5f - r, dy = y + 0.5f - r;
            float d = std::sqrt(dx * dx + dy * dy);
            float edge = std::clamp(r - 1.0f - d, 0.0f, 1.0f);  // anti-aliased outer edge
            float band = std::clamp(d - (r - 1.0f - rimWidth), 0.0f, 1.0f);
            engine::Color c{fill.r + (rim.r - fill.r) * band, fill.g + (rim.g - fill.g) * band,
                            fill.b + (rim.b - fill.b) * band, fill.a + (rim.a - fill.a) * band};
            uint8_t* px = &p.rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            px[0] = uint8_t(std::lround(c.r * 255));
            px[1] = uint8_t(std::lround(c.g * 255));
            px[2] = uint8_t(std::lround(c.b * 255));
            // Only alpha carries the edge fade; the colour stays that of the rim, so the border
            // does not darken.
            px[3] = uint8_t(std::lround(c.a * edge * 255));
        }
    return p;
}

}  // namespace

// Looking each name up first lets several joysticks share the pictures, drawn only once.
void KesFloatingJoystick::RegisterSprites() {
    if (!engine::SpriteRegistry::Find(kRingSprite))
        engine::SpriteRegistry::Register(kRingSprite, DrawDisc(256, 14, {1, 1, 1, 0.22f}, {1, 1, 1, 0.9f}));
    if (!engine::SpriteRegistry::Find(kKnobSprite))
        engine::SpriteRegistry::Register(kKnobSprite,
                                         DrawDisc(128, 8, {1, 1, 1, 0.95f}, {0.85f, 0.9f, 1, 1}));
}

void KesFloatingJoystick::Awake() {
    RegisterSprites();
    if (auto* bg = _background.Get()) bg->gameObject().SetActive(false);
}

// Without a rect the screen point is used as it is; a layout that cannot be inverted, such as one
// scaled to zero, gives the origin.
engine::Vector2 KesFloatingJoystick::ToLocal(engine::Vector2 screen) const {
    auto* rt = GetComponent<engine::RectTransform>();
    if (!rt) return screen;
    engine::Affine2D inv;
    if (!rt->Layout().toScreen.Inverse(inv)) return {};
    return inv.Apply(screen);
}

void KesFloatingJoystick::OnPointerDown(const engine::PointerEventData& d) {
    if (_pointerId && *_pointerId != d.pointerId) return;  // one finger steers
    _pointerId = d.pointerId;
    _center = ToLocal(d.position);
    _input = {};
    if (auto* bg = _background.Get()) {
        bg->SetAnchoredPosition(_center);
        bg->gameObject().SetActive(true);
    }
    if (auto* h = _handle.Get()) h->SetAnchoredPosition({});
}

void KesFloatingJoystick::OnDrag(const engine::PointerEventData& d) {
    // Also true when no finger is held, so a drag without an accepted press does nothing.
    if (_pointerId != d.pointerId) return;
    Follow(d.position);
}

void KesFloatingJoystick::OnPointerUp(const engine::PointerEventData& d) {
    if (_pointerId != d.pointerId) return;
    Release();
}

void KesFloatingJoystick::Follow(engine::Vector2 screen) {
    float radius = 1;
    // Half the background's width, at least 1 so that the division below is never by zero.
    if (auto* bg = _background.Get()) radius = std::max(1.0f, bg->SizeDelta().x * 0.5f);
    engine::Vector2 offset = (ToLocal(screen) - _center) / radius;
    float m = offset.Magnitude();
    // With a width of 200 the radius is 100: a drag of 150 to the right gives 1.5 and is cut to 1,
    // while (30, 40) gives (0.3, 0.4), of length 0.5.
    if (m > 1) offset = offset / m;
    // Inside the dead zone the input is zero, yet the knob still follows the finger. Beyond it the
    // offset is used unscaled, so the input starts at about the dead zone's size rather than at
    // zero.
    _input = m < _deadZone ? engine::Vector2{} : offset;
    if (auto* h = _handle.Get()) h->SetAnchoredPosition(offset * radius * _handleRange);
}

void KesFloatingJoystick::Release() {
    // Clearing the id lets the next press, by whichever finger, take the stick.
    _pointerId.reset();
    _input = {};
    if (auto* h = _handle.Get()) h->SetAnchoredPosition({});
    if (auto* bg = _background.Get()) bg->gameObject().SetActive(false);
}

}  // namespace KestroUI
