#pragma once
// The coin burst: the coins scatter around their start point, then fly one after the other to the coin
// counter. With n coins the first arrives 1.75 s after Move and the last 1.7 + 0.05·n s after it.
#include <functional>
#include <vector>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace Game::Scripts::UI {

class MovingCoinAnimator : public engine::Component {
public:
    BUMPA_COMPONENT(MovingCoinAnimator)

    static constexpr float Spacing = 0.05f;
    static constexpr float ScatterTime = 0.5f;
    static constexpr float FlightDelay = 0.2f;
    static constexpr int ScatterRange = 150;

    /// Starts a burst from the centre; `onFirstCoinCollected` runs when the first coin reaches the target,
    /// `onLastCoinCollected` when the last one does (first, then last, for a single coin). A new burst
    /// replaces the callbacks and restarts every coin.
    void Move(std::function<void()> onFirstCoinCollected, std::function<void()> onLastCoinCollected);
    /// Puts the target holder over the given element.
    void SetTargetPosition(engine::Transform& target);
    float GetDuration() const { return duration; }
    const std::vector<engine::Ref<engine::GameObject>>& Coins() const { return _coins; }
    engine::Transform* TargetPosition() const { return _targetPosition.Get(); }

    void Start() override;
    void Configure(engine::Archive& a) override {
        a.Field("_coins", _coins).Field("_targetPosition", _targetPosition);
    }

    /// The flight time; set to 1 when a flight starts.
    float duration = 0;

private:
    void Scattered(size_t index);
    void Arrived(size_t index);

    std::vector<engine::Ref<engine::GameObject>> _coins;
    engine::Ref<engine::Transform> _targetPosition;
    std::function<void()> _firstCoinCollected;
    std::function<void()> _lastCoinCollected;
};

}  // namespace Game::Scripts::UI
