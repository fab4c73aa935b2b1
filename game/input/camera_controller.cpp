/*
 * Turns requests raised on static events into one switched-on virtual camera. Awake subscribes a
 * handler for each event and OnDestroy removes them by token. The handlers all end in the
 * one-argument ChangeCameraInternal, which does the switching; the other overloads add a target, a
 * callback after the blend, or both. The main camera and its brain are cached in static refs and
 * looked up again once a ref is empty.
 */
#include "game/input/camera_controller.h"

#include "engine/core/process_state.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/game_object.h"

namespace Game::Scripts::Controllers {

namespace {
// The events are static and outlive any one controller, so their subscriptions are emptied through
// this registered callback.
const bool kRegistered = engine::ProcessState::Register(+[] {
    CameraController::_changeCameraType.Clear();
    CameraController::_changeCameraTypeandTarget.Clear();
    CameraController::_changeCameraTypeTargetAction.Clear();
    CameraController::_changeCameraTypeAction.Clear();
});
}  // namespace

engine::Camera* CameraController::MainCamera() {
    if (!_camera) _camera = engine::Camera::main();
    return _camera.Get();
}

engine::CameraBrain* CameraController::MainCameraBrain() {
    if (!_cameraBrain)
        if (engine::Camera* camera = MainCamera()) _cameraBrain = camera->GetComponent<engine::CameraBrain>();
    return _cameraBrain.Get();
}

void CameraController::Configure(engine::Archive& a) {
    a.Field("_virtualCameras", _virtualCameras);
}

void CameraController::Awake() {
    _tokens[0] = _changeCameraType.Add([this](CameraType t) { ChangeCameraInternal(t); });
    _tokens[1] = _changeCameraTypeandTarget.Add(
        [this](CameraType t, engine::Transform* target) { ChangeCameraInternal(t, target); });
    _tokens[2] =
        _changeCameraTypeTargetAction.Add([this](CameraType t, engine::Transform* target, Action done) {
            ChangeCameraInternal(t, target, std::move(done));
        });
    _tokens[3] = _changeCameraTypeAction.Add(
        [this](CameraType t, Action done) { ChangeCameraInternal(t, std::move(done)); });
}

void CameraController::OnDestroy() {
    // Each token must go back to the event that issued it, in the same order as in Awake.
    _changeCameraType.Remove(_tokens[0]);
    _changeCameraTypeandTarget.Remove(_tokens[1]);
    _changeCameraTypeTargetAction.Remove(_tokens[2]);
    _changeCameraTypeAction.Remove(_tokens[3]);
    // A callback still waiting for its blend is dropped here, not run.
    StopRoutine(_cameraBlendRoutine);
}

// If no camera is stored for the type, the others are still turned off and the type is still
// recorded as active.
void CameraController::ChangeCameraInternal(CameraType cameraToEnable) {
    _active = cameraToEnable;
    // Deactivate first, so that the shot turned on is the one most recently activated.
    for (auto& [type, camera] : _virtualCameras)
        if (camera && type != cameraToEnable) camera->gameObject().SetActive(false);
    for (auto& [type, camera] : _virtualCameras)
        if (camera && type == cameraToEnable) camera->gameObject().SetActive(true);
}

void CameraController::ChangeCameraInternal(CameraType cameraType, engine::Transform* target) {
    ChangeCameraInternal(cameraType);
    SetTarget(cameraType, target);
}

void CameraController::ChangeCameraInternal(CameraType cameraType, Action onBlendComplete) {
    ChangeCameraInternal(cameraType);
    // One wait runs at a time: a new request with a callback cancels the earlier wait, whose
    // callback then never runs. A change without a callback leaves a running wait alone.
    StopRoutine(_cameraBlendRoutine);
    _cameraBlendRoutine = StartRoutine(DoAfterBlend(std::move(onBlendComplete)));
}

void CameraController::ChangeCameraInternal(CameraType cameraType, engine::Transform* target,
                                            Action onBlendComplete) {
    // The target may be set after the wait is started, because the routine first waits for a fixed
    // update and cannot call back before then.
    ChangeCameraInternal(cameraType, std::move(onBlendComplete));
    SetTarget(cameraType, target);
}

void CameraController::SetTarget(CameraType type, engine::Transform* target) {
    engine::Ref<engine::VirtualCamera> camera;
    if (!_virtualCameras.TryGetValue(type, camera) || !camera) return;
    // A null target clears both, so the shot stops following and aiming.
    camera->follow = target;
    camera->lookAt = target;
}

engine::Routine CameraController::DoAfterBlend(Action action) {
    // The brain needs a moment to notice the switched cameras. Asked at once, it could still
    // report no blend, and the action would run too early.
    co_yield engine::WaitForFixedUpdate{};
    // The brain is looked up each time: it may come and go with scene loads.
    co_yield engine::WaitUntil{[] {
        engine::CameraBrain* brain = MainCameraBrain();
        return !brain || !brain->IsBlending();
    }};
    if (action) action();
}

}  // namespace Game::Scripts::Controllers
