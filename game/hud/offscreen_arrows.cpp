/*
 * Places pin-shaped markers along the screen's edge for enemies outside the view. Place runs on
 * the runtime's LateStepped event: it projects each enemy, lets EdgePoint find the spot on the
 * edge, sorts the results by distance from the player and keeps a few that do not overlap. Show
 * then dresses one reusable Marker per kept entry, and the spare ones are hidden. Projection and
 * bounds are in pixels, while positions in Shown and sizes are in canvas units; the canvas scale
 * factor converts between them.
 */
#include "game/hud/offscreen_arrows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/frame_hooks.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/platform/screen.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/visuals/camera.h"
#include "framework/ui/kes_world_label.h"
#include "game/bodies/body_behaviour.h"
#include "game/characters/character_controller.h"
#include "game/characters/match_controller.h"
#include "game/flow/bumpa_level_behaviour.h"

namespace Game::Scripts::UI {

namespace {

using Characters::CharacterController;

constexpr engine::Color kNoColor{0.6f, 0.6f, 0.65f, 1};
// A marker looks at the enemy's chest, not its feet.
constexpr float kAimHeight = 1.0f;

// Anchored to the parent's lower left corner, so an anchored position counts from there just as
// screen coordinates do. The image ignores touches and stays inactive until Show needs it.
engine::Image* MakeImage(engine::Transform& parent, const char* name, float cornerRadius) {
    engine::GameObject* o = engine::GameObject::Create(name, &parent);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    auto* image = o->AddComponent<engine::Image>();
    image->SetRaycastTarget(false);
    image->SetCornerRadius(cornerRadius);
    o->SetActive(false);
    return image;
}

// The sign that turns a counter-clockwise angle on the screen into the canvas's z rotation.
float CounterClockwise() {
    // Found by trial, once: a right-pointing vector is turned by 30 degrees, and if it ends up
    // pointing upward, positive z is counter-clockwise.
    static const float sign =
        (engine::Quaternion::Euler({0, 0, 30}) * engine::Vector3::Right()).y > 0 ? 1 : -1;
    return sign;
}

}  // namespace

void OffscreenArrows::OnEnable() {
    if (engine::Runtime::Exists()) _placed = engine::Runtime::Current().LateStepped.Add([this] { Place(); });
}

void OffscreenArrows::OnDisable() {
    // The runtime may already be gone when the component is disabled during shutdown.
    if (engine::Runtime::Exists()) engine::Runtime::Current().LateStepped.Remove(_placed);
    _placed = {};
    for (Marker& m : _markers) Hide(m);
    _shown.clear();
}

// Draws a ray from the centre of bounds toward the point and stops at the first border it meets.
// With bounds 800 wide and 1800 high centred on (500, 1000), a point at (1500, 1000) gives
// direction (1, 0) and the spot (900, 1000). When it returns false, at and direction are left
// unset.
bool OffscreenArrows::EdgePoint(engine::Vector3 screen, engine::Vector2 screenSize, engine::Rect bounds,
                                engine::Vector2& at, engine::Vector2& direction) {
    bool behind = screen.z <= 0;
    if (!behind && screen.x >= 0 && screen.x <= screenSize.x && screen.y >= 0 && screen.y <= screenSize.y)
        return false;
    engine::Vector2 centre = bounds.Center();
    engine::Vector2 d{screen.x - centre.x, screen.y - centre.y};
    // What is behind the eye projects through it, mirrored.
    if (behind) d = d * -1.0f;
    // A point behind the camera and exactly on the centre has no direction to normalise; its
    // marker goes to the bottom edge.
    if (d.SqrMagnitude() < 1e-6f) d = {0, -1};
    d = d.Normalized();
    constexpr float kFar = std::numeric_limits<float>::max();
    // Distance along the ray to the side borders, and below it to the top and bottom ones. A ray
    // parallel to a pair of borders never meets them, so kFar leaves the choice to the other pair
    // and avoids dividing by zero.
    float tx = std::fabs(d.x) > 1e-6f ? 0.5f * bounds.width / std::fabs(d.x) : kFar;
    float ty = std::fabs(d.y) > 1e-6f ? 0.5f * bounds.height / std::fabs(d.y) : kFar;
    at = centre + d * std::min(tx, ty);
    direction = d;
    return true;
}

// Makes markers on first need and keeps them for reuse. The reference is good only until a later
// call grows the vector.
OffscreenArrows::Marker& OffscreenArrows::MarkerAt(size_t i) {
    while (_markers.size() <= i) {
        engine::Transform& parent = transform();
        Marker m;
        // The rims first, so that the pin's outline is one white shape around its colour.
        m.tipRim = MakeImage(parent, "Arrow tip rim", 0);
        // The radius is half the side that Show gives the image, which makes the square a circle:
        // 1.2 * _size for the rim and _size for the disc.
        m.rim = MakeImage(parent, "Arrow rim", 0.6f * _size);
        m.tip = MakeImage(parent, "Arrow tip", 0);
        m.disc = MakeImage(parent, "Arrow disc", 0.5f * _size);
        _markers.push_back(m);
    }
    return _markers[i];
}

void OffscreenArrows::Hide(Marker& m) {
    for (engine::Image* g : {m.tipRim.Get(), m.tip.Get(), m.rim.Get(), m.disc.Get()})
        if (g && g->gameObject().ActiveSelf()) g->gameObject().SetActive(false);
}

void OffscreenArrows::Show(Marker& m, const Shown& s) {
    // A white rim keeps the enemy's colour readable on any ground.
    constexpr engine::Color rimColor{1, 1, 1, 0.95f};
    float rim = 0.2f * _size;
    float angle = std::atan2(s.direction.y, s.direction.x) * engine::mathf::kRad2Deg;
    // Only what moved is set: every change makes the canvas lay the element out again.
    auto place = [](engine::Image* g, engine::Vector2 at, float side, engine::Color c, float degrees) {
        if (!g) return;
        if (!g->gameObject().ActiveSelf()) g->gameObject().SetActive(true);
        engine::RectTransform& rt = g->rectTransform();
        if ((rt.AnchoredPosition() - at).SqrMagnitude() > 0.25f) rt.SetAnchoredPosition(at);
        if (rt.SizeDelta().x != side) rt.SetSizeDelta({side, side});
        // Angles that differ by a full turn are the same: a stored 315 against a wanted -45
        // differs by 360 and is left alone.
        if (std::fabs(g->transform().LocalEulerAngles().z - degrees) > 0.5f &&
            std::fabs(std::fabs(g->transform().LocalEulerAngles().z - degrees) - 360) > 0.5f)
            g->transform().SetLocalEulerAngles({0, 0, degrees});
        if (!(g->GetColor() == c)) g->SetColor(c);
    };
    // A square turned so that one corner points at the enemy, half of it out of the disc: a map pin.
    float tipSide = 0.72f * _size;
    // The coloured corner reaches 0.34 + 0.72 * 0.707, about 0.85 of _size from the disc's centre,
    // which fits in the 0.9 that Place adds to the margin.
    engine::Vector2 tipAt = s.at + s.direction * (0.34f * _size);
    // An unturned square already has a corner at 45 degrees, so that much is taken off: pointing
    // up, at 90, needs a turn of 45.
    float tipAngle = CounterClockwise() * (angle - 45);
    place(m.tipRim.Get(), tipAt, tipSide + rim, rimColor, tipAngle);
    place(m.tip.Get(), tipAt, tipSide, s.color, tipAngle);
    place(m.rim.Get(), s.at, _size + rim, rimColor, 0);
    place(m.disc.Get(), s.at, _size, s.color, 0);
}

void OffscreenArrows::Place() {
    _shown.clear();
    // Only a picture shows the markers.
    if (engine::FrameHooks* hooks = engine::FrameHooks::CurrentOrNull(); hooks && !hooks->drawn) {
        for (Marker& m : _markers) Hide(m);
        return;
    }
    Controllers::MatchController* match = Behaviours::BumpaLevelBehaviour::CurrentMatch();
    engine::Camera* camera = engine::Camera::main();
    CharacterController* player = match ? match->Player() : nullptr;
    engine::Canvas* canvas = gameObject().GetComponentInParent<engine::Canvas>();
    if (match && camera && player && canvas && !match->IsEnded()) {
        // Positions are divided by k further down, so a canvas without a usable scale counts as 1.
        float k = canvas->ScaleFactor() > 0 ? canvas->ScaleFactor() : 1;
        engine::Vector2 screenSize{float(engine::Screen::Width()), float(engine::Screen::Height())};
        // In pixels: a marker's whole disc and point stay inside the margin and under the HUD's pills.
        float inset = (_margin + 0.9f * _size) * k;
        // ReservedTop is already in pixels, so only the marker's size is scaled. With size 84,
        // margin 36, k of 1 and 200 pixels reserved, inset is 111.6 and top is 275.6.
        float top = std::max(inset, KestroUI::KesWorldLabel::ReservedTop() + 0.9f * _size * k);
        engine::Rect bounds{inset, inset, std::max(0.0f, screenSize.x - 2 * inset),
                            std::max(0.0f, screenSize.y - inset - top)};
        engine::Vector3 from = player->transform().Position();
        _nearest.clear();
        for (const engine::Ref<CharacterController>& ref : match->Enemies()) {
            CharacterController* enemy = ref.Get();
            if (!enemy || enemy->IsEliminated() || !enemy->IsActiveAndEnabled()) continue;
            engine::Vector3 p =
                camera->WorldToScreenPoint(enemy->transform().Position() + engine::Vector3{0, kAimHeight, 0});
            Shown s;
            if (!EdgePoint(p, screenSize, bounds, s.at, s.direction)) continue;
            s.enemy = enemy;
            s.at = s.at / k;
            // Squared distances sort in the same order as true ones and save the root. They are
            // measured from the player, not from the camera.
            _nearest.emplace_back(s, (enemy->transform().Position() - from).SqrMagnitude());
        }
        std::sort(_nearest.begin(), _nearest.end(),
                  [](const std::pair<Shown, float>& a, const std::pair<Shown, float>& b) {
                      return a.second < b.second;
                  });
        // Nearest first; one whose pin would cover a nearer one's is left out, so the edge stays readable.
        for (const auto& [s, distance] : _nearest) {
            if (int(_shown.size()) == kMost) break;
            // Compared only with markers already kept. With a spacing of 109.2 units at size 84
            // and spots at 100, 180 and 250 along one edge, nearest first, the second is dropped
            // and the third stays, as it is 150 from the first.
            bool clear = true;
            for (const Shown& k : _shown)
                clear = clear && engine::Vector2::Distance(s.at, k.at) > 1.3f * _size;
            if (!clear) continue;
            Shown& kept = _shown.emplace_back(s);
            Bodies::BodyBehaviour* body = kept.enemy->Body();
            kept.color = body ? body->AccentColor() : kNoColor;
            kept.color.a = 1;
        }
        // Markers belong to a rank, not to an enemy, so one may change hands between frames; Show
        // therefore checks position, turn, size and colour each time.
        for (size_t i = 0; i < _shown.size(); ++i) Show(MarkerAt(i), _shown[i]);
    }
    // Also reached without a match, camera, player or canvas, or after the match has ended; _shown
    // is then empty and this hides every marker.
    for (size_t i = _shown.size(); i < _markers.size(); ++i) Hide(_markers[i]);
}

}  // namespace Game::Scripts::UI
