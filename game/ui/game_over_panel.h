#pragma once
// The result panel: shows the outcome and the reward of the level just played and credits the reward when
// the player claims it. The drop-in and pop-up animations, the emoji and the coin flight come later; the
// texts and the claim are complete.
#include <functional>
#include <memory>

#include "engine/scene/archive.h"
#include "engine/scene/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/navigation/panel_view.h"
#include "game/flow/game_content_types.h"

namespace Game::Scripts::UI {

class GameOverPanelParams : public KestroNavigation::Models::PanelParams {
public:
    GameOverPanelParams(bool isSuccess, int earnedCoin, std::function<void()> onCompleted)
        : PanelParams(GameContentTypes::GameOverPanel),
          IsSuccess(isSuccess),
          EarnedCoin(earnedCoin),
          OnCompleted(std::move(onCompleted)) {}

    bool IsSuccess;
    /// −1 asks the panel to choose the reward.
    int EarnedCoin;
    std::function<void()> OnCompleted;

    std::shared_ptr<PanelParams> CreateShallowCopy() const override {
        return std::make_shared<GameOverPanelParams>(*this);
    }
};

class GameOverPanel : public KestroNavigation::Models::PanelView {
public:
    BUMPA_COMPONENT(GameOverPanel)

    /// The reward group of the panel.
    struct NonAdGroup {
        engine::Ref<engine::RectTransform> EarnedAmountArea;
        engine::Ref<engine::GameObject> GroupMainObject;
        engine::Ref<engine::Button> ClaimButton;
        engine::Ref<engine::Text> EarnedAmountText;

        void Configure(engine::Archive& a) {
            a.Field("EarnedAmountArea", EarnedAmountArea)
                .Field("GroupMainObject", GroupMainObject)
                .Field("ClaimButton", ClaimButton)
                .Field("EarnedAmountText", EarnedAmountText);
        }
    };

    using PanelView::Open;
    /// Refused (a debug line) without GameOverPanelParams.
    void Open(const std::shared_ptr<KestroNavigation::Models::PanelParams>& panelParams) override;
    /// The claim button: credits the reward to the player's coins, then after 1 s of game time reports
    /// the panel's completion. Once per opening.
    void OnClaimButtonClicked();

    const std::shared_ptr<GameOverPanelParams>& CurrentParams() const { return _params; }
    bool IsClaimable() const { return _claimable; }
    engine::Text* LevelCompleteMessage() const { return _levelCompleteMessage.Get(); }
    engine::Text* EarnedAmountText() const { return _earnedAmountText.Get(); }
    engine::Button* ClaimButton() const { return _claimButton.Get(); }

    void Configure(engine::Archive& a) override {
        PanelView::Configure(a);
        a.Field("_levelCompleteMessage", _levelCompleteMessage).Field("_uiGroupWithNoAd", _uiGroupWithNoAd);
    }

private:
    void InitializePanel();
    void UpdatePanel();

    engine::Ref<engine::Text> _levelCompleteMessage;
    NonAdGroup _uiGroupWithNoAd;
    engine::Ref<engine::Button> _claimButton;
    engine::Ref<engine::Text> _earnedAmountText;
    std::shared_ptr<GameOverPanelParams> _params;
    bool _isFirstOpen = true;
    bool _claimable = false;
};

}  // namespace Game::Scripts::UI
