/*
 * Translates pointer callbacks into static game events. A drag begin is not announced at once:
 * OnBeginDrag starts a coroutine that waits for _joystickEnabled, which OnDrag sets when the
 * finger has moved far enough. If events are switched off by then, the begin is kept in
 * _cachedEvent and OnDrag announces it later. Releasing the pointer or calling Toggle cancels a
 * wait still running.
 */
#include "game/input/input_controller.h"

#include "engine/core/process_state.h"
#include "engine/platform/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/visuals/camera.h"
#include "framework/routines/coroutine_controller.h"

namespace Game::Scripts::Controllers {

using engine::Vector2;
using engine::Vector3;
using KestroCoroutine::CoroutineController;

namespace {
const bool kRegistered = engine::ProcessState::Register(&InputController::ResetStatics);
}  // namespace

void InputController::ResetStatics() {
    IsPressed = false;
    Pressed.Clear();
    DragBegin.Clear();
    PointerDown.Clear();
    Dragging.Clear();
    ScaledDragging.Clear();
    DragInProgress.Clear();
    DragEnd.Clear();
    PointerUp.Clear();
}

void InputController::Configure(engine::Archive& a) {
    SingletonBehaviour::Configure(a);
    a.Field("InputType", InputType)
        .Field("_joystick", _joystick)
        .Field("_joystickContent", _joystickContent)
        .Field("_raycastCatcher", _raycastCatcher)
        .Field("WaitJoystickCoroutineKey", WaitJoystickCoroutineKey);
}

void InputController::Start() {
    _joystickEnabled = false;
    _idle = false;
    _halfScreen = {engine::Screen::Width() * 0.5f, engine::Screen::Height() * 0.5f};
}

engine::Camera* InputController::MainCamera() {
    if (!_mainCamera) _mainCamera = engine::Camera::main();
    return _mainCamera.Get();
}

void InputController::OnPointerDown(const PointerEventData& data) {
    if (_active) PointerDown.Raise(data.pressPosition);
    // The pressed state is tracked even while events are off, so that Toggle can tell whether it
    // is switched on in the middle of a press.
    IsPressed = true;
    Pressed.Raise(true);
}

void InputController::OnPointerUp(const PointerEventData&) {
    if (_active) PointerUp.Raise();
    // A press released before the threshold was crossed is a tap: its wait ends here and no
    // DragBegin follows.
    StopWaiting();
    IsPressed = false;
    Pressed.Raise(false);
    _cachedEvent.reset();
}

// Static and given a Ref, so the loop also ends when the controller is destroyed during the wait.
engine::Routine InputController::WaitForJoystickEnabled(engine::Ref<InputController> self) {
    while (self && !self->_joystickEnabled) co_yield engine::WaitForNextFrame{};
}

void InputController::OnBeginDrag(const PointerEventData& data) {
    _dragStart = data.position;
    engine::Ref<InputController> self(this);
    // The callback runs after this call has returned, so it needs its own copy of the event.
    PointerEventData record = data;
    CoroutineController::StartCoroutine(
        WaitForJoystickEnabled(self), WaitJoystickCoroutineKey, true, [self, record](bool isStopped) {
            InputController* c = self.Get();
            // A cancelled wait ends here too and must not announce a drag.
            if (isStopped || !c) return;
            c->_idle = false;
            if (c->_active) {
                DragBegin.Raise(Vector3{record.pressPosition.x, record.pressPosition.y, 0});
                // Kept after the raise, so that Toggle can replay it.
                c->_lastBeginEvent = record;
            } else {
                c->_cachedEvent = record;
            }
        });
}

// On a 1000 by 2000 screen, a press at (400, 500) dragged to (500, 700) gives (100, 200) for
// LocalJoystick, (0, -300) for ScreenSpace and (0.5, 0.35) for ScaledScreenSpace.
Vector2 InputController::CalculateInputDirection(const PointerEventData& data) const {
    switch (InputType) {
        case Controllers::InputType::LocalJoystick:
            return data.position - data.pressPosition;
        case Controllers::InputType::ScreenSpace:
            return data.position - _halfScreen;
        case Controllers::InputType::ScaledScreenSpace:
            return {data.position.x / float(engine::Screen::Width()),
                    data.position.y / float(engine::Screen::Height())};
    }
    return data.position;
}

void InputController::OnDrag(const PointerEventData& data) {
    // At 400 dpi the threshold is 400 * 0.005 = 2 pixels. Once crossed it stays crossed until the
    // drag ends or Toggle is called, even if the finger moves back.
    if (!_joystickEnabled &&
        Vector2::Distance(data.position, data.pressPosition) > engine::Screen::Dpi() * InitialInputTreshold)
        _joystickEnabled = true;
    // This mode has its own event and returns here, so it raises neither Dragging nor
    // DragInProgress.
    if (InputType == Controllers::InputType::ScaledScreenSpace) {
        Vector2 d = CalculateInputDirection(data);
        ScaledDragging.Raise(Vector3{d.x, d.y, 0});
        return;
    }
    // Only the stick mode holds back small movements; ScreenSpace goes on from the first drag
    // event.
    if (InputType == Controllers::InputType::LocalJoystick && !_joystickEnabled) return;
    Vector2 d = CalculateInputDirection(data);
    float heading = 0;
    if (engine::Camera* cam = MainCamera()) heading = cam->transform().EulerAngles().y;
    // Screen y becomes ground z: with a heading of 0, or no camera, a drag of (3, 4) gives (3, 0,
    // 4). Only the yaw is used, so the camera's tilt does not push the direction into the ground.
    Vector3 world = engine::Quaternion::Euler(0, heading, 0) * Vector3{d.x, 0, d.y};
    if (!_active) return;
    if (_cachedEvent) {
        // The begin announced is the cached one; after events came back on mid-press that is an empty
        // record, at the origin.
        Vector2 press = _cachedEvent->pressPosition;
        // Emptied before the raise, so the begin is announced once even if a handler leads back
        // here.
        _cachedEvent.reset();
        DragBegin.Raise(Vector3{press.x, press.y, 0});
    }
    Dragging.Raise(data.position, data.delta);
    DragInProgress.Raise(world, Vector3{d.x, d.y, 0});
}

void InputController::OnEndDrag(const PointerEventData& data) {
    _joystickEnabled = false;
    _idle = true;
    if (_active)
        DragEnd.Raise(data);
    else
        _cachedEvent.reset();
}

void InputController::StopWaiting() {
    if (CoroutineController::IsCoroutineRunning(WaitJoystickCoroutineKey))
        CoroutineController::StopCoroutine(WaitJoystickCoroutineKey);
}

void InputController::Toggle(bool on) {
    _joystickEnabled = false;
    _active = on;
    if (engine::Image* catcher = _raycastCatcher.Get()) catcher->gameObject().SetActive(on);
    if (on && IsPressed) {
        // The replay comes before the empty record is stored; the other way round it would use
        // that record up itself, instead of leaving it for the next real drag event.
        if (_lastBeginEvent) OnDrag(*_lastBeginEvent);
        _cachedEvent = PointerEventData{};
    }
    StopWaiting();
}

void InputController::Reset() {
    // Cleared before the event goes out, so that listeners who read IsPressed see the same value
    // they are passed.
    IsPressed = false;
    Pressed.Raise(false);
    Toggle(false);
}

void InputController::ToggleJoyStick(bool toggle) {
    if (engine::GameObject* content = _joystickContent.Get()) content->SetActive(toggle);
}

bool InputController::JoyStickActive() const {
    engine::GameObject* content = _joystickContent.Get();
    return content && content->ActiveSelf();
}

}  // namespace Game::Scripts::Controllers
