/*
 * Runs one showing of the result from its parameters to the payout. Open stores the parameters,
 * collects the elements to pop on the first opening, fills in the texts and starts the drop of the
 * top area. The end of that drop calls ExpandElements, and a finished pop is what makes the claim
 * button interactable. A click then goes through OnClaimButtonClicked to Exit, which credits the
 * coins and reports back. OnClosed puts the popped elements and the top area back to their
 * starting state, so the next opening can play the same sequence.
 */
#include "game/ui/game_over_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/random.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_manager.h"
#include "framework/routines/coroutine_controller.h"
#include "framework/ui/kes_world_label.h"
#include "game/data/game_moments.h"
#include "game/data/player_data.h"
#include "game/ui/kilo_formatter.h"

namespace Game::Scripts::UI {

using Helpers::Extensions::KiloFormatter;

void GameOverPanel::Open(const std::shared_ptr<KestroNavigation::Models::PanelParams>& panelParams) {
    // The cast gives null both for a null pointer and for another parameter type. Either way the
    // method leaves before any state has changed and before the base class opens.
    auto params = std::dynamic_pointer_cast<GameOverPanelParams>(panelParams);
    if (!params) {
        _log.Debug("Panel params required for opening the GameOverPanel.");
        return;
    }
    // A drawn 137 becomes a reward of 1370. It is written into the shared params object, so the
    // caller sees the chosen amount and a second opening with the same object keeps it.
    if (params->EarnedCoin == -1) params->EarnedCoin = engine::Random::Range(100, 200) * 10;
    _params = params;
    // The names under the dimmed world would only be noise beside the result.
    KestroUI::KesWorldLabel::SetAllHidden(true);
    // InitializePanel may run only once: a second run would add the click handler again and list
    // each element twice.
    if (_isFirstOpen) {
        _isFirstOpen = false;
        InitializePanel();
    }
    UpdatePanel();
    PanelView::Open(panelParams);
}

// With add set, the element also joins the list that ExpandElements and OnClosed walk. OnClosed
// passes false because it is iterating over that same list, and appending there would invalidate
// the iteration.
void GameOverPanel::Shrink(engine::Transform* element, bool add) {
    if (!element) return;
    element->SetLocalScale(engine::Vector3::Zero());
    if (add) _shrinkedElements.emplace_back(element);
}

void GameOverPanel::InitializePanel() {
    // The order here is the pop-up order: claim button, reward, coin counter, message, emoji.
    _claimButton = _uiGroupWithNoAd.ClaimButton;
    if (engine::Button* claim = _claimButton.Get()) {
        claim->onClick.Add(this, &GameOverPanel::OnClaimButtonClicked);
        Shrink(&claim->transform(), true);
    }
    if (engine::RectTransform* area = _uiGroupWithNoAd.EarnedAmountArea.Get())
        Shrink(&area->transform(), true);
    if (engine::GameObject* group = _uiGroupWithNoAd.GroupMainObject.Get()) group->SetActive(true);
    if (engine::RectTransform* counter = _currencyElement.Get()) Shrink(&counter->transform(), true);
    _earnedAmountText = _uiGroupWithNoAd.EarnedAmountText;
    if (engine::Text* message = _levelCompleteMessage.Get()) Shrink(&message->transform(), true);
    if (engine::RectTransform* emoji = _emojiArea.Get()) {
        emoji->SetAnchoredPosition({0, 50});
        emoji->gameObject().SetActive(true);
        Shrink(&emoji->transform(), true);
    }
    // The sunburst stands behind the card, apart from the emoji: it pops with it.
    if (engine::GameObject* background = _emojiBackground.Get()) Shrink(&background->transform(), true);
}

void GameOverPanel::UpdatePanel() {
    // The claim stays locked during the drop and the pop-up; ExpandElements unlocks it.
    if (engine::Button* claim = _claimButton.Get()) claim->SetInteractable(false);

    // Exit and the countdown work from this copy, not from the text on screen.
    _resultEarnedAmount = _params->EarnedCoin;
    if (engine::Text* amount = _earnedAmountText.Get())
        amount->SetText(fmt::format("+{}", _params->EarnedCoin));
    if (engine::Text* multiplied = _multipliedAmountText.Get())
        multiplied->SetText(KiloFormatter::KiloFormat(int32_t(_params->EarnedCoin)));

    // The level is the one just played: the game flow raises it only after the panel has completed.
    if (engine::Text* message = _levelCompleteMessage.Get())
        message->SetText(_params->IsSuccess ? fmt::format("LEVEL {}\nCOMPLETED!",
                                                          Models::PlayerData::Instance().PlayerLevel())
                                            : "TRY\nAGAIN");

    if (engine::GameObject* background = _emojiBackground.Get()) {
        background->SetActive(_params->IsSuccess);
        // A reopened panel must not stack a second endless turn on the first.
        engine::DoKill(background->transform());
        if (_params->IsSuccess) {
            // Each turn starts at 0 and ends at 360, which is the same orientation, so the restart
            // shows no jump. The linear ease keeps the speed even across that seam.
            background->transform().SetLocalEulerAngles(engine::Vector3::Zero());
            engine::DoLocalRotate(background->transform(), {0, 0, 360}, EmojiTurnTime,
                                  engine::RotateMode::FastBeyond360)
                .SetEase(engine::Ease::Linear)
                .SetLoops(-1, engine::LoopType::Restart);
        }
    }
    if (engine::Image* emoji = _emojiImage.Get())
        emoji->SetSprite(_params->IsSuccess ? _victoryEmoji : _defeatEmoji);

    // Exit deactivates the button's object, so a reopened panel has to switch it on again.
    if (engine::Button* claim = _claimButton.Get()) claim->gameObject().SetActive(true);

    if (engine::RectTransform* top = _topArea.Get()) {
        // The drop outlasts this call, so its callback holds a Ref and does nothing if the panel
        // is gone by then.
        engine::Ref<GameOverPanel> self(this);
        engine::DoKill(top->transform());
        engine::DoLocalMoveY(top->transform(), 0, TopPanelDropTime)
            .SetEase(engine::Ease::InExpo)
            .OnComplete([self] {
                if (GameOverPanel* panel = self.Get()) panel->ExpandElements();
            });
    } else {
        // Without a top area there is no drop to wait for. The elements must still expand, or the
        // claim button would stay locked.
        ExpandElements();
    }
}

// Starts a pop for each listed element that still exists. One finished pop is enough to unlock the
// claim. The callbacks hold the button's Ref rather than the panel.
void GameOverPanel::ExpandElements() {
    engine::Ref<engine::Button> claim = _claimButton;
    for (auto& ref : _shrinkedElements) {
        engine::Transform* element = ref.Get();
        if (!element) continue;
        engine::DoScale(*element, 1.0f, ShrinkElementsExpansionTime)
            .SetEase(engine::Ease::OutExpo)
            .OnComplete([claim] {
                if (engine::Button* b = claim.Get()) b->SetInteractable(true);
            });
    }
}

// Inactive after Exit, not interactable before the pop-up has ended: both states make this false,
// which limits a claim to one per opening.
bool GameOverPanel::IsClaimable() const {
    engine::Button* claim = _claimButton.Get();
    return claim && claim->gameObject().ActiveSelf() && claim->Interactable();
}

void GameOverPanel::OnClaimButtonClicked() {
    // Exit reads _params without a check of its own, and the next line uses the button directly;
    // this guard covers both.
    if (!_params || !IsClaimable()) return;
    _claimButton->SetInteractable(false);

    engine::Ref<engine::Text> text = _earnedAmountText;
    // Only the text counts down; the amount to credit is untouched. OutCubic falls fast at first:
    // after half of the second it has covered 1 - 0.5^3 = 0.875 of the way, so 1000 coins already
    // read 125.
    engine::TweenManager::Current()
        .Value<int>(_resultEarnedAmount, 0, CountDownTime,
                    [text](int value) {
                        if (engine::Text* t = text.Get())
                            t->SetText(KiloFormatter::KiloFormat(int32_t(value)));
                    })
        .SetEase(engine::Ease::OutCubic)
        .SetRealTime(true)
        .SetLink([text] { return text.IsAlive(); });
    Exit();
}

void GameOverPanel::Exit() {
    if (engine::Button* claim = _claimButton.Get()) claim->gameObject().SetActive(false);
    // Amount and callback are copied so that the steps below, which may run later, need nothing
    // from the panel.
    int amount = _resultEarnedAmount;
    std::function<void()> done = _params->OnCompleted;
    auto credit = [amount] {
        auto& data = Models::PlayerData::Instance();
        // Summed wide: the stat clamps, an int overflow would not.
        int64_t sum = int64_t(data.CurrencyAmount()) + amount;
        // With 2147483000 coins and a reward of 1370 the sum is 2147484370, which is stored as
        // 2147483647.
        data.SetCurrencyAmount(static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
        // Raised after the balance is set, so a listener that reads it finds the new amount.
        Feedback::GameMoments::Raise(Feedback::Moment::CoinsCredited);
    };
    auto finish = [done] {
        KestroCoroutine::CoroutineController::DoAfterGivenTime(
            1.0f,
            [done] {
                if (done) done();
            },
            std::nullopt, false, false);
    };
    MovingCoinAnimator* coins = _movingCoin.Get();
    // No reward, no coins in flight: the empty-handed counter is credited at once.
    if (coins && !coins->Coins().empty() && amount > 0) {
        // Credit and finish are either both handed over here or both called below, so the reward
        // is not paid on two paths.
        coins->Move(credit, finish);
    } else {
        // A panel without a coin burst still pays and reports.
        credit();
        finish();
    }
}

void GameOverPanel::OnClosed() {
    PanelView::OnClosed();
    // Undoes the hiding done in Open.
    KestroUI::KesWorldLabel::SetAllHidden(false);
    for (auto& ref : _shrinkedElements)
        if (engine::Transform* element = ref.Get()) {
            // The kill comes first, since a pop still running would scale the element up again
            // after it was set to zero.
            engine::DoKill(*element);
            Shrink(element, false);
        }
    if (engine::RectTransform* top = _topArea.Get()) {
        engine::DoKill(top->transform());
        // Back above the screen, so the next drop has a distance to travel.
        top->SetAnchoredPosition({0, TopAreaRaisedY});
    }
}

}  // namespace Game::Scripts::UI
