#pragma once
// The scene object that holds the three navigation managers. Nothing reads these references; they
// document the scene's layout.
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "framework/navigation/overlay_manager.h"
#include "framework/navigation/panel_manager.h"
#include "framework/navigation/popup_manager.h"

namespace KestroNavigation {

class OrvNavigation : public engine::Component {
public:
    BUMPA_COMPONENT(OrvNavigation)

    engine::Ref<KestroNavigation::PanelManager> PanelManager;
    engine::Ref<KestroNavigation::PopupManager> PopupManager;
    engine::Ref<KestroNavigation::OverlayManager> OverlayManager;

    void Configure(engine::Archive& a) override {
        a.Field("PanelManager", PanelManager)
            .Field("PopupManager", PopupManager)
            .Field("OverlayManager", OverlayManager);
    }
};

}  // namespace KestroNavigation
