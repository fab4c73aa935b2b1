#pragma once
// The plain body: it keeps the level and the owner like every body and shows nothing of them.
#include "game/bodies/body_behaviour.h"

namespace Game::Scripts::Bodies {

class KenBodyBehaviour final : public BodyBehaviour {
public:
    BUMPA_COMPONENT(KenBodyBehaviour)

    void Initialize(BodyOwner* owner) override { BodyBehaviour::Initialize(owner); }
    void Dispose() override { BodyBehaviour::Dispose(); }
    /// Nothing to squash: the squish is over at once.
    void SquishButt(int /*count*/, std::function<void()> onComplete) override {
        if (onComplete) onComplete();
    }

protected:
    void ApplyUpgrade(int /*level*/) override {}
};

}  // namespace Game::Scripts::Bodies
