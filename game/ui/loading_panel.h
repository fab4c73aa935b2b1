#pragma once
// The panel shown while the game boots.
#include "framework/navigation/panel_view.h"

namespace Game::Scripts::UI {

class LoadingPanel : public KestroNavigation::Models::PanelView {
public:
    BUMPA_COMPONENT(LoadingPanel)
};

}  // namespace Game::Scripts::UI
