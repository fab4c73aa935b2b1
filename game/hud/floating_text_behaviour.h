#pragma once
// A running combo above its object: a plus or minus sign and the sum of the amounts earned since the
// text last faded. Each change restarts a short stay; when it runs out the text fades and drifts away.
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "framework/ui/kes_world_label.h"

namespace engine {
class Camera;
}

namespace Game::Scripts::UI {

class FloatingTextBehaviour : public engine::Component {
public:
    BUMPA_COMPONENT(FloatingTextBehaviour)

    static constexpr float _tweenDuration = 0.75f;

    void ChangedEarnedPop(int amount);
    KestroUI::KesWorldLabel* Text() const { return _textEarnedPop.Get(); }
    int ComboPop() const { return _comboPop; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnPointEarned(int amount);

    engine::Ref<KestroUI::KesWorldLabel> _textEarnedPop;
    engine::Ref<engine::Camera> _mainCam;
    engine::Vector3 _defaultPos;
    int _comboPop = 0;
    float _remainingTime = 0;
    float _defaultRemainingTime = 0.6f;
    bool _timer = false;
    bool _first = true;
    engine::Vector3 _orginalScale = engine::Vector3::One();
};

}  // namespace Game::Scripts::UI
