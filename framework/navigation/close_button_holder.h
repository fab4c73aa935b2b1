#pragma once
// The close button of popups and overlays: the button and the objects shown and hidden with it.
#include <vector>

#include "engine/scene/archive.h"
#include "engine/scene/game_object.h"
#include "framework/navigation/navigation_button.h"

namespace KestroNavigation::Models {

struct CloseButtonHolder {
    /// Shows or hides the button with its elements and adds or removes `onClick` as its click handler.
    /// Without a button nothing happens.
    template <class V>
    static void SetVisibility(engine::Ref<NavigationButton>& button,
                              std::vector<engine::Ref<engine::GameObject>>& elements, bool willBeOpened,
                              V* view, void (V::*onClick)()) {
        NavigationButton* b = button.Get();
        if (!b) return;
        for (auto& e : elements)
            if (engine::GameObject* o = e.Get()) o->SetActive(willBeOpened);
        b->gameObject().SetActive(willBeOpened);
        // Removed first so that a repeated show cannot click twice.
        b->OnClick().Remove(view, onClick);
        if (willBeOpened) b->OnClick().Add(view, onClick);
    }
    /// The button exists and its object is active.
    static bool IsUsable(const engine::Ref<NavigationButton>& button) {
        NavigationButton* b = button.Get();
        return b && b->gameObject().ActiveInHierarchy();
    }
};

}  // namespace KestroNavigation::Models
