/*
 * Tracks presses on a button and turns them into events and a tint. Pointer handlers raise events
 * only while the button is active and interactable, which also depends on the canvas groups above
 * it. The press count they keep decides the pressed tint.
 */
#include "engine/ui/button.h"

#include "engine/core/active_set.h"
#include "engine/scene/archive.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {

void Button::SetInteractable(bool on) {
    interactable_ = on;
    // Drops held presses, so switching interaction back on doesn't show the button as pressed.
    if (!on) pressCount_ = 0;
}

bool Button::IsInteractable() const {
    if (!interactable_) return false;
    // Starts at the button's own object, so a group there counts too; a disabled group is passed
    // over.
    for (const GameObject* o = &gameObject(); o; o = o->Parent())
        if (auto* group = o->GetComponent<CanvasGroup>();
            group && group->IsActiveAndEnabled() && !group->Interactable())
            return false;
    return true;
}

Graphic* Button::TargetGraphic() const {
    if (Graphic* g = targetGraphic_.Get()) return g;
    return GetComponent<Graphic>();
}

Color Button::CurrentTint() const {
    if (!IsInteractable()) return colors_.disabledColor;
    if (IsPressed()) return colors_.pressedColor;
    return colors_.normalColor;
}

void Button::OnEnable() {
    ActiveSet<Button>::Of().Add(*this, activeSlot_);
}
void Button::OnDisable() {
    pressCount_ = 0;
    ActiveSet<Button>::Of().Remove(activeSlot_);
}
const std::vector<Button*>& Button::Active() {
    return ActiveSet<Button>::Of().Items();
}

void Button::OnPointerDown(const PointerEventData& data) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    ++pressCount_;
    PointerDown.Raise(data);
}

void Button::OnPointerUp(const PointerEventData& data) {
    // Counted down before the checks, so a release still registers if interaction was switched off
    // mid-press. The guard stops a release whose press was never counted from going below zero.
    if (pressCount_ > 0) --pressCount_;
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    PointerUp.Raise(data);
}

void Button::OnPointerClick(const PointerEventData&) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Raise();
}

void Button::Configure(Archive& a) {
    a.Field("interactable", interactable_).Field("targetGraphic", targetGraphic_).Field("colors", colors_);
}

}  // namespace engine
