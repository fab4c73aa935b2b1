#pragma once
// The navigation's button on the engine's canvas: its clicks are those of the Button on the same object.
#include "engine/ui/button.h"
#include "framework/navigation/navigation_button.h"

namespace KestroNavigation::Models {

class CanvasNavigationButton : public NavigationButton {
public:
    BUMPA_COMPONENT(CanvasNavigationButton)

    engine::Event<>& OnClick() override {
        if (auto* button = GetComponent<engine::Button>()) return button->onClick;
        return noButton_;  // a misconfigured object: never clicked
    }

private:
    engine::Event<> noButton_;
};

}  // namespace KestroNavigation::Models
