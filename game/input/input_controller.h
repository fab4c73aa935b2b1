#pragma once
// Touch input and the on-screen stick.
#include "framework/utils/singleton_behaviour.h"

namespace Game::Scripts::Controllers {

class InputController : public KestroUtils::SingletonBehaviour<InputController> {
public:
    BUMPA_COMPONENT(InputController)

    void ToggleJoyStick(bool isActive) { _joyStickActive = isActive; }
    bool JoyStickActive() const { return _joyStickActive; }

    void OnAwake() override {}

private:
    bool _joyStickActive = true;
};

}  // namespace Game::Scripts::Controllers
