#pragma once
// The result panel. Its top area drops in, its elements pop up one after the other, it shows the
// level-completed message with a rotating victory emoji or the try-again message with a defeat emoji and
// the reward. A claim counts the reward down while a burst of coins flies to the coin counter; the coins
// are credited when the first one arrives, and one second after the last one the panel reports back.
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/archive.h"
#include "engine/scene/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "framework/navigation/panel_view.h"
#include "framework/utils/kes_log.h"
#include "game/ui/game_content_types.h"
#include "game/ui/league_table_element.h"
#include "game/ui/moving_coin_animator.h"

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
    /// Invoked once, when the coin animation has ended.
    std::function<void()> OnCompleted;

    std::shared_ptr<PanelParams> CreateShallowCopy() const override {
        return std::make_shared<GameOverPanelParams>(*this);
    }
};

/// A marker for buttons that play a rewarded video; it has no behaviour of its own.
class RewardedButtonBehaviour : public engine::Component {
public:
    BUMPA_COMPONENT(RewardedButtonBehaviour)
};

class GameOverPanel : public KestroNavigation::Models::PanelView {
public:
    BUMPA_COMPONENT(GameOverPanel)

    static constexpr float TopPanelDropTime = 0.35f;
    static constexpr float ShrinkElementsExpansionTime = 0.2f;
    static constexpr float EmojiTurnTime = 5.75f;
    static constexpr float CountDownTime = 1.0f;
    /// Where the top area waits above the screen before it drops to 0.
    static constexpr float TopAreaRaisedY = 225.0f;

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
    /// Shrinks the popped elements and raises the top area again, ready for the next opening.
    void OnClosed() override;
    /// The claim: counts the reward down, sends the coins flying and credits them at the first arrival.
    /// Does nothing unless the claim button is interactable (once per opening, after the pop-up).
    void OnClaimButtonClicked();

    const std::shared_ptr<GameOverPanelParams>& CurrentParams() const { return _params; }
    bool IsClaimable() const;
    engine::Text* LevelCompleteMessage() const { return _levelCompleteMessage.Get(); }
    engine::Text* EarnedAmountText() const { return _earnedAmountText.Get(); }
    engine::Text* MultipliedAmountText() const { return _multipliedAmountText.Get(); }
    engine::Button* ClaimButton() const { return _claimButton.Get(); }
    engine::Image* EmojiImage() const { return _emojiImage.Get(); }
    engine::GameObject* EmojiBackground() const { return _emojiBackground.Get(); }
    engine::RectTransform* TopArea() const { return _topArea.Get(); }
    MovingCoinAnimator* MovingCoin() const { return _movingCoin.Get(); }
    const std::vector<engine::Ref<engine::Transform>>& ShrinkedElements() const { return _shrinkedElements; }
    /// The leagues of the leaderboard; none when the panel has no table.
    CpiTemplate::KestroFakeLeaderboard::Scripts::LeagueTableElement* LeagueTable() const {
        return _leagueTable.Get();
    }

    void Configure(engine::Archive& a) override {
        PanelView::Configure(a);
        a.Field("_victoryEmoji", _victoryEmoji)
            .Field("_defeatEmoji", _defeatEmoji)
            .Field("_topArea", _topArea)
            .Field("_currencyElement", _currencyElement)
            .Field("_emojiArea", _emojiArea)
            .Field("_levelCompleteMessage", _levelCompleteMessage)
            .Field("_emojiBackground", _emojiBackground)
            .Field("_emojiImage", _emojiImage)
            .Field("_movingCoin", _movingCoin)
            .Field("_multipliedAmountText", _multipliedAmountText)
            .Field("_uiGroupWithNoAd", _uiGroupWithNoAd)
            .Field("_leagueTable", _leagueTable);
    }

private:
    void InitializePanel();
    void UpdatePanel();
    void Shrink(engine::Transform* element, bool add);
    void ExpandElements();
    void Exit();

    KestroLog::KesLog _log{"GameOverPanel", KestroLog::DebugLevels::Debug};
    engine::Sprite _victoryEmoji;
    engine::Sprite _defeatEmoji;
    engine::Ref<engine::RectTransform> _topArea;
    engine::Ref<engine::RectTransform> _currencyElement;
    engine::Ref<engine::RectTransform> _emojiArea;
    engine::Ref<engine::Text> _levelCompleteMessage;
    engine::Ref<engine::GameObject> _emojiBackground;
    engine::Ref<engine::Image> _emojiImage;
    engine::Ref<MovingCoinAnimator> _movingCoin;
    engine::Ref<engine::Text> _multipliedAmountText;
    NonAdGroup _uiGroupWithNoAd;
    engine::Ref<CpiTemplate::KestroFakeLeaderboard::Scripts::LeagueTableElement> _leagueTable;
    std::vector<engine::Ref<engine::Transform>> _shrinkedElements;
    std::shared_ptr<GameOverPanelParams> _params;
    engine::Ref<engine::Text> _earnedAmountText;
    engine::Ref<engine::Button> _claimButton;
    bool _isFirstOpen = true;
    int _resultEarnedAmount = 0;
};

}  // namespace Game::Scripts::UI
