#pragma once
// The boot gate the game waits on before it starts its first level. This build has no GM client yet,
// so the gate opens before the first frame, as it does on the offline path.
#include <functional>

#include "engine/core/event.h"
#include "engine/scene/component.h"

namespace KestroGM {

class KesGmControllerBase : public engine::Component {
public:
    BUMPA_COMPONENT(KesGmControllerBase)

    /// Raised when IsInitialized changes.
    static inline engine::Event<> Initialized;

    static bool IsInitialized() { return _isInitialized; }
    /// Stores the value and raises Initialized only when it changes.
    static void SetIsInitialized(bool value);
    /// Runs `action` now when the gate is open, otherwise once when it opens.
    static void DoAfterInitialized(std::function<void()> action);

    void Start() override { SetIsInitialized(true); }

private:
    static inline bool _isInitialized = false;
};

}  // namespace KestroGM
