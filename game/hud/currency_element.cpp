/*
 * Follows the player's coin amount and shows it as a text that counts from the old value to the
 * new one. Start reads the amount and subscribes to the stat and to the insufficient-funds event;
 * OnDestroy takes both handlers off again. A change of the stat runs UpdateCoin, which starts a
 * tween for the text and a timer that later moves _currentCoin on. The shake and the two slides
 * act on the coin bar alone and leave the count untouched.
 */
#include "game/hud/currency_element.h"

#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween_manager.h"
#include "engine/ui/rect_transform.h"
#include "framework/routines/coroutine_controller.h"
#include "game/data/player_data.h"
#include "game/data/stat_keys.h"
#include "game/flow/game_controller.h"
#include "game/ui/canvas_space.h"
#include "game/ui/kilo_formatter.h"

namespace Game::Scripts::UI {

using Helpers::Extensions::KiloFormatter;
using Models::PlayerData;

void CurrencyElement::Start() {
    _currentCoin = PlayerData::Instance().CurrencyAmount();
    ShowAmount(_currentCoin);
    _amountStat = PlayerData::Stats().Shared(Models::StatKeys::CurrencyAmount);
    _amountStat->Changed.Add(this, &CurrencyElement::OnCoinChanged);
    Controllers::GameController::InsufficientFundOccured.Add(this, &CurrencyElement::ShakeElement);
    _subscribed = true;
}

void CurrencyElement::OnDestroy() {
    // An element destroyed before Start ran has no _amountStat yet, so the flag keeps this from
    // reaching through a null pointer.
    if (!_subscribed) return;
    _amountStat->Changed.Remove(this, &CurrencyElement::OnCoinChanged);
    Controllers::GameController::InsufficientFundOccured.Remove(this, &CurrencyElement::ShakeElement);
    _subscribed = false;
}

void CurrencyElement::ShowAmount(int32_t amount) {
    if (engine::Text* text = _currencyText.Get()) text->SetText(KiloFormatter::KiloFormat(amount));
}

void CurrencyElement::OnCoinChanged() {
    UpdateCoin();
}

void CurrencyElement::UpdateCoin() {
    engine::Ref<CurrencyElement> self(this);
    int32_t target = PlayerData::Instance().CurrencyAmount();
    // Every change counts from the amount last settled on; an overlapping later count ends on the newest.
    engine::TweenManager::Current()
        .Value<int>(_currentCoin, target, CountDuration,
                    [self](int counter) {
                        if (CurrencyElement* e = self.Get()) e->ShowAmount(counter);
                    })
        .SetLink([self] { return self.IsAlive(); });
    // _currentCoin moves on only when the count's time is up, and takes the live amount rather
    // than target. From 100, a change to 150 and another to 200 half a second later both count
    // from 100, and the first timer already settles on 200.
    KestroCoroutine::CoroutineController::DoAfterGivenTime(
        CountDuration,
        [self] {
            if (CurrencyElement* e = self.Get()) e->_currentCoin = PlayerData::Instance().CurrencyAmount();
        },
        std::nullopt, false, true);
}

void CurrencyElement::ShakeElement() {
    engine::Transform* bar = _coinContainer.Get();
    if (!bar) return;
    // Ends what still runs on the bar, so that a second shake in quick succession starts from rest
    // and not from a half-turned bar.
    engine::DoComplete(*bar);
    bar->SetLocalRotation(engine::Quaternion::Identity());
    bar->SetLocalEulerAngles({0, 0, 5});
    engine::Ref<engine::Transform> ref(bar);
    engine::DoLocalRotate(*bar, {0, 0, -5}, 0.1f, engine::RotateMode::FastBeyond360)
        .SetLoops(3, engine::LoopType::Restart)
        .OnComplete([ref] {
            if (engine::Transform* t = ref.Get()) t->SetLocalRotation(engine::Quaternion::Identity());
        });
}

void CurrencyElement::TweenLeftCoinView() {
    Slide(CoinBarPos::CoinBarLeft, -SlideDistance, _tweenLeftParent);
}

void CurrencyElement::TweenRightCoinView() {
    Slide(CoinBarPos::CoinBarRight, SlideDistance, _tweenRightParent);
}

void CurrencyElement::Slide(CoinBarPos side, float dx, engine::Ref<engine::Transform> restingPlace) {
    engine::Transform* bar = _coinContainer.Get();
    // None equals neither side, so the first slide may go either way; after that the sides have to
    // alternate.
    if (!bar || _coinBarPos == side) return;
    _coinBarPos = side;
    engine::Ref<engine::Transform> ref(bar);
    engine::DoLocalMoveX(*bar, bar->LocalPosition().x + dx, 0.75f, true)
        .SetEase(side == CoinBarPos::CoinBarLeft ? engine::Ease::OutBack : engine::Ease::InBack)
        .OnComplete([ref, restingPlace] {
            KestroCoroutine::CoroutineController::DoAfterGivenTime(
                0.1f,
                [ref, restingPlace] {
                    // Both are looked up again because either may be gone after the slide and the
                    // wait. Without a resting place the bar stays where the slide left it.
                    engine::Transform* t = ref.Get();
                    engine::Transform* place = restingPlace.Get();
                    if (!t || !place) return;
                    if (auto* rect = t->GetComponent<engine::RectTransform>())
                        rect->SetAnchoredPosition(AnchoredPositionOver(*rect, *place));
                    else
                        t->SetPosition(place->Position());
                },
                std::nullopt, false, true);
        });
}

}  // namespace Game::Scripts::UI
