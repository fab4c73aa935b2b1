#pragma once
// The boot and the level-to-level loop: starts the stat store, waits on the boot gate behind the
// loading panel, then loads one level after another behind the cross-fade. Saves changed stats when
// the application is paused and when it quits.
#include <functional>

#include "engine/core/event.h"
#include "framework/utils/singleton_behaviour.h"

namespace Game::Scripts::Controllers {

class GameController : public KestroUtils::SingletonBehaviour<GameController> {
public:
    BUMPA_COMPONENT(GameController)
    using Action = std::function<void()>;

    static inline engine::Event<> InsufficientFundOccured;
    /// Carries the new value of IsInitialized.
    static inline engine::Event<bool> Initialized;

    static bool IsInitialized() { return _isInitialized; }
    /// Stores the value and raises Initialized only when it changes.
    static void SetIsInitialized(bool value);
    /// Runs `action` now when the game is initialized, otherwise once when it becomes so.
    static void DoAfterInitialized(Action action);
    static void InsufficientFunds();

    void OnAwake() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void InitializeGame();
    void LoadMiniGame();
    void OnGameStarted();
    void OnGameEnded(bool success);

    static inline bool _isInitialized = false;
};

}  // namespace Game::Scripts::Controllers
