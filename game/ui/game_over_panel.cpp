#include "game/ui/game_over_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/random.h"
#include "framework/routines/coroutine_controller.h"
#include "game/models/player_data.h"

namespace Game::Scripts::UI {

void GameOverPanel::Open(const std::shared_ptr<KestroNavigation::Models::PanelParams>& panelParams) {
    auto params = std::dynamic_pointer_cast<GameOverPanelParams>(panelParams);
    if (!params) {
        Log.Debug("Panel params required for opening the GameOverPanel.");
        return;
    }
    if (params->EarnedCoin == -1) params->EarnedCoin = engine::Random::Range(100, 200) * 10;
    _params = params;
    if (_isFirstOpen) {
        _isFirstOpen = false;
        InitializePanel();
    }
    UpdatePanel();
    PanelView::Open(panelParams);
}

void GameOverPanel::InitializePanel() {
    _claimButton = _uiGroupWithNoAd.ClaimButton;
    if (engine::Button* claim = _claimButton.Get())
        claim->onClick.Add(this, &GameOverPanel::OnClaimButtonClicked);
    if (engine::GameObject* group = _uiGroupWithNoAd.GroupMainObject.Get()) group->SetActive(true);
    _earnedAmountText = _uiGroupWithNoAd.EarnedAmountText;
}

void GameOverPanel::UpdatePanel() {
    _claimable = true;
    if (engine::Text* amount = _earnedAmountText.Get())
        amount->SetText(fmt::format("+{}", _params->EarnedCoin));
    if (engine::Text* message = _levelCompleteMessage.Get())
        message->SetText(_params->IsSuccess ? fmt::format("LEVEL {}\nCOMPLETED!",
                                                          Models::PlayerData::Instance().PlayerLevel())
                                            : "TRY\nAGAIN");
    if (engine::Button* claim = _claimButton.Get()) {
        // Until the pop-up animation exists nothing holds the button back after the panel opens.
        claim->SetInteractable(true);
        claim->gameObject().SetActive(true);
    }
}

void GameOverPanel::OnClaimButtonClicked() {
    if (!_claimable || !_params) return;
    _claimable = false;
    if (engine::Button* claim = _claimButton.Get()) {
        claim->SetInteractable(false);
        claim->gameObject().SetActive(false);
    }
    auto& data = Models::PlayerData::Instance();
    // Summed wide: the stat clamps, an int overflow would not.
    int64_t sum = int64_t(data.CurrencyAmount()) + _params->EarnedCoin;
    data.SetCurrencyAmount(static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
    auto done = _params->OnCompleted;
    KestroCoroutine::CoroutineController::DoAfterGivenTime(
        1.0f,
        [done] {
            if (done) done();
        },
        std::nullopt, false, false);
}

}  // namespace Game::Scripts::UI
