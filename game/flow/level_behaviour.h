#pragma once
// The component at the root of every level resource.
#include <functional>

#include "engine/core/event.h"
#include "engine/math/color.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"

namespace Game::Scripts::Behaviours {

class LevelBehaviour : public engine::Component {
public:
    using Action = std::function<void()>;

    /// Raised at the start of Initialize.
    static inline engine::Event<> Started;
    /// Raised when the level is over, after the completion delay; carries isSuccess.
    static inline engine::Event<bool> Completed;

    /// Sets the sky, shows the drag hint and runs `onInitialized` (synchronously).
    virtual void Initialize(Action onInitialized);
    virtual void Dispose() {}
    /// Confetti on success, then Completed(isSuccess) after `delayTime` seconds of real time.
    virtual void Complete(bool isSuccess, float delayTime);
    /// Called when the player has made the drag hint's gesture.
    virtual void OnTutorialCompleted() {}

    void Configure(engine::Archive& a) override { a.Field("_skybox", _skybox); }

protected:
    /// The sky colour while this level is loaded.
    engine::Color _skybox{0.55f, 0.75f, 0.95f, 1.0f};
};

}  // namespace Game::Scripts::Behaviours
