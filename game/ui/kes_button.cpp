/*
 * Shrinks the button while it is pressed and raises the click on release, provided the pointer
 * lifts over it. EndInteraction restores the size wherever the pointer lifts.
 */
#include "game/ui/kes_button.h"

#include "engine/scene/game_object.h"
#include "engine/tween/transform_tweens.h"
#include "engine/ui/rect_transform.h"
#include "game/data/game_moments.h"

namespace Game::KestroTemplates::UI::Common::Scripts {

void KesButton::OnPointerDown(const engine::PointerEventData& data) {
    Button::OnPointerDown(data);
    // A press refused here leaves isPressed false, so its release raises no click.
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    isTargeted = true;
    isPressed = true;
    engine::DoScale(transform(), PressedScale, ScaleTime);
}

void KesButton::OnPointerUp(const engine::PointerEventData& data) {
    Button::OnPointerUp(data);
    // The event system sends no enter or exit, so "over the button" is read where the pointer lifts.
    auto* rect = GetComponent<engine::RectTransform>();
    isTargeted = rect && rect->ContainsScreenPoint(data.position);
    // Checked again because the button may have been disabled during the press.
    if (isPressed && isTargeted && IsActiveAndEnabled() && IsInteractable()) {
        Game::Scripts::Feedback::GameMoments::Raise(Game::Scripts::Feedback::Moment::ButtonClicked);
        onClick.Raise();
    }
    EndInteraction();
}

void KesButton::EndInteraction() {
    // Without a press there is no shrink to undo.
    if (!isPressed) return;
    isPressed = false;
    engine::DoScale(transform(), 1.0f, ScaleTime);
}

}  // namespace Game::KestroTemplates::UI::Common::Scripts
