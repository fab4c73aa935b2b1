#pragma once
// A button that shrinks while it is pressed and clicks on release over it. The toolkit's own click is
// switched off, so a press that slides off the button and is released elsewhere never clicks.
#include "engine/ui/button.h"

namespace Game::KestroTemplates::UI::Common::Scripts {

class KesButton : public engine::Button {
public:
    BUMPA_COMPONENT(KesButton)

    static constexpr float PressedScale = 0.9f;
    static constexpr float ScaleTime = 0.2f;

    /// The pointer is over the button (as of its last pointer event).
    bool isTargeted = false;
    bool isPressed = false;

    void OnPointerDown(const engine::PointerEventData& data) override;
    void OnPointerUp(const engine::PointerEventData& data) override;
    void OnPointerClick(const engine::PointerEventData&) override {}
    void OnPointerEnter() { isTargeted = true; }
    void OnPointerExit() {
        isTargeted = false;
        EndInteraction();
    }

private:
    void EndInteraction();
};

}  // namespace Game::KestroTemplates::UI::Common::Scripts
