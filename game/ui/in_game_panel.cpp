/*
 * Writes the player's level into the label just before the panel opens and passes success words on
 * to their element.
 */
#include "game/ui/in_game_panel.h"

#include <string>

#include "game/data/player_data.h"

namespace Game::Scripts::UI {

void InGamePanel::Open(const std::shared_ptr<KestroNavigation::Models::PanelParams>& panelParams) {
    if (engine::Text* label = _levelText.Get())
        label->SetText("LEVEL " + std::to_string(Models::PlayerData::Instance().PlayerLevel()));
    PanelView::Open(panelParams);
}

void InGamePanel::ShootLevelSuccessWord(int level, std::function<void()> onStartAction,
                                        std::function<void()> onCompleteAction) {
    // Without the element neither callback is invoked, so a caller must not depend on them to
    // continue.
    if (SuccessWordsElement* words = _successWordsElement.Get())
        words->ShootLevelSuccessWord(level, std::move(onStartAction), std::move(onCompleteAction));
}

}  // namespace Game::Scripts::UI
