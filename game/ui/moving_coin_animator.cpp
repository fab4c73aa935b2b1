/*
 * Runs a coin burst as a chain of tweens per coin: Move starts the scatter, its completion calls
 * Scattered for the flight, and that completion calls Arrived, which hides the coin and reports.
 * The slot index travels through the chain and decides which callback runs. Place the target
 * before the flights start, since each coin reads it in Scattered.
 */
#include "game/ui/moving_coin_animator.h"

#include "engine/core/random.h"
#include "engine/tween/transform_tweens.h"
#include "engine/ui/rect_transform.h"
#include "game/data/game_moments.h"
#include "game/ui/canvas_space.h"

namespace Game::Scripts::UI {

void MovingCoinAnimator::Start() {
    for (auto& coin : _coins)
        if (engine::GameObject* c = coin.Get()) c->SetActive(false);
}

void MovingCoinAnimator::SetTargetPosition(engine::Transform& target) {
    engine::Transform* holder = _targetPosition.Get();
    if (!holder) return;
    // A UI holder is placed in anchored coordinates, any other holder by its world position.
    if (auto* rect = holder->GetComponent<engine::RectTransform>())
        rect->SetAnchoredPosition(AnchoredPositionOver(*rect, target));
    else
        holder->SetPosition(target.Position());
}

void MovingCoinAnimator::Move(std::function<void()> onFirstCoinCollected,
                              std::function<void()> onLastCoinCollected) {
    for (auto& coin : _coins)
        if (engine::GameObject* c = coin.Get()) {
            engine::DoKill(c->transform());  // an earlier burst must not report any more
            c->transform().SetLocalPosition(engine::Vector3::Zero());
            c->transform().SetLocalScale(engine::Vector3::One());
        }
    _firstCoinCollected = std::move(onFirstCoinCollected);
    _lastCoinCollected = std::move(onLastCoinCollected);

    // The tweens can outlast this component, so they hold a Ref and check it before calling back.
    engine::Ref<MovingCoinAnimator> self(this);
    float delay = 0;
    for (size_t i = 0; i < _coins.size(); ++i) {
        engine::GameObject* coin = _coins[i].Get();
        if (!coin) continue;
        coin->SetActive(true);
        // Empty slots are skipped before this line and add no gap: with slot 1 empty, slots 0 and
        // 2 start at 0.05 and 0.10 s.
        delay += Spacing;
        float x = float(engine::Random::Range(-ScatterRange, ScatterRange));
        float y = float(engine::Random::Range(-ScatterRange, ScatterRange));
        engine::DoLocalMove(coin->transform(), {x, y, 0}, ScatterTime).SetDelay(delay).OnComplete([self, i] {
            if (MovingCoinAnimator* a = self.Get()) a->Scattered(i);
        });
    }
}

void MovingCoinAnimator::Scattered(size_t index) {
    engine::GameObject* coin = _coins[index].Get();
    engine::Transform* target = _targetPosition.Get();
    if (!coin) return;
    duration = 1;
    // Without a target the coin flies to where it already is, so the arrival and its callbacks
    // still take place.
    engine::Vector3 goal = target ? target->Position() : coin->transform().Position();
    engine::Ref<MovingCoinAnimator> self(this);
    auto arrived = [self, index] {
        if (MovingCoinAnimator* a = self.Get()) a->Arrived(index);
    };
    auto* rect = coin->GetComponent<engine::RectTransform>();
    if (rect && target) {
        // The counter does not move during the flight, so its place is read once, as the flight starts.
        engine::Vector2 end = AnchoredPositionOver(*rect, *target);
        engine::DoLocalMove(coin->transform(), {end.x, end.y, 0}, duration)
            .SetEase(engine::Ease::InSine)
            .SetDelay(FlightDelay)
            .OnComplete(arrived);
    } else {
        engine::DoMove(coin->transform(), goal, duration)
            .SetEase(engine::Ease::InSine)
            .SetDelay(FlightDelay)
            .OnComplete(arrived);
    }
}

void MovingCoinAnimator::Arrived(size_t index) {
    Feedback::GameMoments::Raise(Feedback::Moment::CoinArrived, {true, int(index)});
    // The coin is put away before the callbacks run. A callback may start a new burst that uses
    // this coin again, and hiding it afterwards would cut that short.
    if (engine::GameObject* coin = _coins[index].Get()) {
        coin->SetActive(false);
        engine::DoKill(coin->transform());
    }
    // Copies: a callback may start the next burst, which replaces them.
    if (index == 0 && _firstCoinCollected) {
        auto first = _firstCoinCollected;
        first();
    }
    if (index + 1 == _coins.size() && _lastCoinCollected) {
        auto last = _lastCoinCollected;
        last();
    }
}

}  // namespace Game::Scripts::UI
