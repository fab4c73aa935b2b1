#pragma once
// The panel shown while a level is played: the player's level at the top.
#include <memory>

#include "engine/scene/archive.h"
#include "engine/ui/text.h"
#include "framework/navigation/panel_view.h"

namespace Game::Scripts::UI {

class InGamePanel : public KestroNavigation::Models::PanelView {
public:
    BUMPA_COMPONENT(InGamePanel)

    using PanelView::Open;
    /// Shows "LEVEL n" for the player's level, then opens.
    void Open(const std::shared_ptr<KestroNavigation::Models::PanelParams>& panelParams) override;

    engine::Text* LevelText() const { return _levelText.Get(); }

    void Configure(engine::Archive& a) override {
        PanelView::Configure(a);
        a.Field("_levelText", _levelText);
    }

private:
    engine::Ref<engine::Text> _levelText;
};

}  // namespace Game::Scripts::UI
