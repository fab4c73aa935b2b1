#pragma once
// Switches the level's camera shots by type. Until the virtual cameras exist it records the shot asked for.
#include "engine/core/event.h"
#include "framework/utils/singleton_behaviour.h"

namespace Game::Scripts::Controllers {

enum class CameraType { StartCamera = 0, FollowCamera = 1, FinishCamera = 2 };

class CameraController : public KestroUtils::SingletonBehaviour<CameraController> {
public:
    BUMPA_COMPONENT(CameraController)

    static inline engine::Event<CameraType> _changeCameraType;

    static void ChangeCamera(CameraType cameraType) { _changeCameraType.Raise(cameraType); }
    CameraType ActiveCameraType() const { return _active; }

    void OnAwake() override {
        _token = _changeCameraType.Add([this](CameraType t) { _active = t; });
    }
    void OnDestroy() override { _changeCameraType.Remove(_token); }

private:
    CameraType _active = CameraType::StartCamera;
    engine::EventToken _token;
};

}  // namespace Game::Scripts::Controllers
