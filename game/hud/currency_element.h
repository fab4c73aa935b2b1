#pragma once
// The coin counter: shows the player's coins in short form and counts over a second to every new amount.
// It shakes when the player cannot afford something and can slide its coin bar to either side.
#include <cstdint>
#include <memory>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "engine/ui/text.h"
#include "plugins/stats/types/base_stat.h"

namespace Game::Scripts::UI {

enum class CoinBarPos { None = 0, CoinBarLeft = 1, CoinBarRight = 2 };

class CurrencyElement : public engine::Component {
public:
    BUMPA_COMPONENT(CurrencyElement)

    static constexpr float CountDuration = 1.0f;
    static constexpr float SlideDistance = 300.0f;

    /// Rocks the coin bar (+5° to −5°, three times in 0.3 s) to say "not enough coins".
    void ShakeElement();
    /// Slides the bar 300 units left (once; again only after a slide right) and settles it at the left
    /// resting place.
    void TweenLeftCoinView();
    void TweenRightCoinView();

    int32_t CurrentCoin() const { return _currentCoin; }
    CoinBarPos BarPos() const { return _coinBarPos; }
    engine::Text* CurrencyText() const { return _currencyText.Get(); }

    void Start() override;
    void OnDestroy() override;
    void Configure(engine::Archive& a) override {
        a.Field("_currencyText", _currencyText)
            .Field("_coinContainer", _coinContainer)
            .Field("_tweenLeftParent", _tweenLeftParent)
            .Field("_tweenRightParent", _tweenRightParent);
    }

private:
    void OnCoinChanged();
    void UpdateCoin();
    void Slide(CoinBarPos side, float dx, engine::Ref<engine::Transform> restingPlace);
    void ShowAmount(int32_t amount);

    engine::Ref<engine::Text> _currencyText;
    engine::Ref<engine::Transform> _coinContainer;
    engine::Ref<engine::Transform> _tweenLeftParent;
    engine::Ref<engine::Transform> _tweenRightParent;
    CoinBarPos _coinBarPos = CoinBarPos::None;
    int32_t _currentCoin = 0;
    /// The stat followed; kept so the handler comes off the same object even if the table is reloaded.
    std::shared_ptr<Orvane::Plugins::OrvStats::Models::BaseStat> _amountStat;
    bool _subscribed = false;
};

}  // namespace Game::Scripts::UI
