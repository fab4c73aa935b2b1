/*
 * Finds an anchored position by measuring the gap between the goal and the mover's present place
 * in the parent's space and adding it to the present anchored position, so the anchors never enter
 * the sum.
 */
#include "game/ui/canvas_space.h"

#include "engine/scene/game_object.h"

namespace Game::Scripts::UI {

namespace {

engine::Vector2 ScreenPivot(const engine::Transform& t) {
    // A target without a RectTransform gives its plain x and y as the screen point.
    if (auto* rect = t.GetComponent<engine::RectTransform>()) return rect->ScreenPosition();
    engine::Vector3 p = t.Position();
    return {p.x, p.y};
}

}  // namespace

engine::Vector2 AnchoredPositionOver(const engine::RectTransform& mover, const engine::Transform& target) {
    return AnchoredPositionAt(mover, ScreenPivot(target));
}

engine::Vector2 AnchoredPositionAt(const engine::RectTransform& mover, engine::Vector2 screen) {
    engine::Vector2 current = mover.AnchoredPosition();
    const engine::Transform* parent = mover.transform().Parent();
    auto* parentRect = parent ? parent->GetComponent<engine::RectTransform>() : nullptr;
    if (!parentRect) return current;
    engine::Affine2D toParent;
    if (!parentRect->Layout().toScreen.Inverse(toParent)) return current;  // a parent shrunk to nothing
    // Going through the inverse cancels the parent's scale: at scale 2, a gap of 40 pixels becomes
    // 20 units.
    engine::Vector2 goal = toParent.Apply(screen);
    engine::Vector2 now = toParent.Apply(mover.ScreenPosition());
    return current + (goal - now);
}

}  // namespace Game::Scripts::UI
