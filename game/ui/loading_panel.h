#pragma once
// The panel shown while the game boots. Its title and loading line are artwork of the scene.
#include <memory>

#include "framework/navigation/panel_view.h"

namespace Game::Scripts::UI {

class LoadingPanel : public KestroNavigation::Models::PanelView {
public:
    BUMPA_COMPONENT(LoadingPanel)

    using PanelView::Open;
    void Open(const std::shared_ptr<KestroNavigation::Models::PanelParams>& panelParams) override {
        PanelView::Open(panelParams);
        IsSuccess = false;
    }
};

}  // namespace Game::Scripts::UI
