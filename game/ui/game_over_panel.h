#pragma once
// The result panel: shows the reward of the level just played and credits it when the player claims it.
// Its animated elements come with the panel's artwork; the claim itself is complete.
#include <functional>
#include <memory>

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

    using PanelView::Open;
    /// Refused (a debug line) without GameOverPanelParams.
    void Open(const std::shared_ptr<KestroNavigation::Models::PanelParams>& panelParams) override;
    /// The claim button: credits the reward to the player's coins, then after 1 s of game time reports
    /// the panel's completion. Once per opening.
    void OnClaimButtonClicked();

    const std::shared_ptr<GameOverPanelParams>& CurrentParams() const { return _params; }
    bool IsClaimable() const { return _claimable; }

private:
    std::shared_ptr<GameOverPanelParams> _params;
    bool _claimable = false;
};

}  // namespace Game::Scripts::UI
