#pragma once
// The panel shown while a level is played.
#include "framework/navigation/panel_view.h"

namespace Game::Scripts::UI {

class InGamePanel : public KestroNavigation::Models::PanelView {
public:
    BUMPA_COMPONENT(InGamePanel)
};

}  // namespace Game::Scripts::UI
