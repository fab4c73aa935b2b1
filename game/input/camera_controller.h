/*
 * Offers static ChangeCamera calls that reach whichever controllers are in the scene. Each
 * overload raises the one event with its signature, and the instance answers through the private
 * ChangeCameraInternal overload with the same arguments. Callers therefore need no pointer to a
 * controller, and the shots themselves stay in the instance's dictionary.
 */
#pragma once
// Switches the level's camera shots by type and can wait until the brain has blended to the new one.
// Not a singleton: it listens to static events, so with no controller in the scene a change does nothing.
#include <functional>

#include "engine/core/event.h"
#include "engine/routines/routine_runner.h"
#include "engine/scene/component.h"
#include "engine/visuals/camera.h"
#include "engine/visuals/virtual_camera.h"
#include "framework/utils/serializable_dictionary.h"

namespace Game::Scripts::Controllers {

enum class CameraType { StartCamera = 0, FollowCamera = 1, FinishCamera = 2 };

using CameraTypes =
    KestroUtils::SerializableDictionary::SerializableDictionary<CameraType,
                                                                engine::Ref<engine::VirtualCamera>>;

class CameraController : public engine::Component {
public:
    BUMPA_COMPONENT(CameraController)
    using Action = std::function<void()>;

    // One event per argument list, since an Event has fixed parameter types. A request goes out on
    // exactly one of them, so a controller handles it once.
    static inline engine::Event<CameraType> _changeCameraType;
    static inline engine::Event<CameraType, engine::Transform*> _changeCameraTypeandTarget;
    static inline engine::Event<CameraType, engine::Transform*, Action> _changeCameraTypeTargetAction;
    static inline engine::Event<CameraType, Action> _changeCameraTypeAction;

    static void ChangeCamera(CameraType cameraType) { _changeCameraType.Raise(cameraType); }
    static void ChangeCamera(CameraType cameraType, engine::Transform* target) {
        _changeCameraTypeandTarget.Raise(cameraType, target);
    }
    static void ChangeCamera(CameraType cameraType, engine::Transform* target, Action onBlendComplete) {
        _changeCameraTypeTargetAction.Raise(cameraType, target, std::move(onBlendComplete));
    }
    // A literal nullptr as second argument picks the target overload instead of this one, because
    // a pointer conversion ranks above building a std::function.
    static void ChangeCamera(CameraType cameraType, Action onBlendComplete) {
        _changeCameraTypeAction.Raise(cameraType, std::move(onBlendComplete));
    }
    static engine::Camera* MainCamera();
    static engine::CameraBrain* MainCameraBrain();

    /// The shot asked for last.
    CameraType ActiveCameraType() const { return _active; }
    // Handed out by mutable reference: shots added or replaced through it count from the next
    // change on.
    CameraTypes& VirtualCameras() { return _virtualCameras; }

    void Configure(engine::Archive& a) override;
    void Awake() override;
    void OnDestroy() override;

private:
    void ChangeCameraInternal(CameraType cameraToEnable);
    void ChangeCameraInternal(CameraType cameraType, engine::Transform* target);
    void ChangeCameraInternal(CameraType cameraType, Action onBlendComplete);
    void ChangeCameraInternal(CameraType cameraType, engine::Transform* target, Action onBlendComplete);
    void SetTarget(CameraType type, engine::Transform* target);
    engine::Routine DoAfterBlend(Action action);

    // Shared by all controllers, like the static getters that fill them.
    static inline engine::Ref<engine::Camera> _camera;
    static inline engine::Ref<engine::CameraBrain> _cameraBrain;

    CameraTypes _virtualCameras;
    engine::RoutineId _cameraBlendRoutine;
    // Just the starting record: no camera is switched on to match it until the first change is
    // asked for.
    CameraType _active = CameraType::StartCamera;
    // In the order of the events above: type, type and target, type with target and action, type
    // and action.
    engine::EventToken _tokens[4];
};

}  // namespace Game::Scripts::Controllers
