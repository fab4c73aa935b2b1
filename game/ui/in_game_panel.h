#pragma once
// The panel shown while a level is played: the player's level at the top and the word that pops up
// when the player grows or shrinks.
#include <functional>
#include <memory>

#include "engine/scene/archive.h"
#include "engine/ui/text.h"
#include "framework/navigation/panel_view.h"
#include "game/ui/success_words_element.h"

namespace Game::Scripts::UI {

class InGamePanel : public KestroNavigation::Models::PanelView {
public:
    BUMPA_COMPONENT(InGamePanel)

    using PanelView::Open;
    /// Shows "LEVEL n" for the player's level, then opens.
    void Open(const std::shared_ptr<KestroNavigation::Models::PanelParams>& panelParams) override;

    /// The word of the player's new upgrade level, from the character after each growth or shrink.
    void ShootLevelSuccessWord(int level, std::function<void()> onStartAction,
                               std::function<void()> onCompleteAction);

    engine::Text* LevelText() const { return _levelText.Get(); }
    SuccessWordsElement* SuccessWords() const { return _successWordsElement.Get(); }

    void Configure(engine::Archive& a) override {
        PanelView::Configure(a);
        a.Field("_levelText", _levelText).Field("_successWordsElement", _successWordsElement);
    }

private:
    engine::Ref<engine::Text> _levelText;
    engine::Ref<SuccessWordsElement> _successWordsElement;
};

}  // namespace Game::Scripts::UI
