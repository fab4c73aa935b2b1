#include "game/ui/in_game_panel.h"

#include <string>

#include "game/models/player_data.h"

namespace Game::Scripts::UI {

void InGamePanel::Open(const std::shared_ptr<KestroNavigation::Models::PanelParams>& panelParams) {
    if (engine::Text* label = _levelText.Get())
        label->SetText("LEVEL " + std::to_string(Models::PlayerData::Instance().PlayerLevel()));
    PanelView::Open(panelParams);
}

}  // namespace Game::Scripts::UI
