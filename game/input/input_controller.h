#pragma once
// Turns touches on the game area into game events. A full-screen transparent catcher receives the
// presses (through a pointer relay) and the controller raises pointer down and up, the beginning,
// progress and end of a drag, and drag directions in several conventions, all as static events. It also
// holds the on-screen stick that steers the player and shows or hides it.
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "engine/math/vector.h"
#include "engine/routines/routine.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_event_data.h"
#include "framework/ui/kes_floating_joystick.h"
#include "framework/utils/kes_log.h"
#include "framework/utils/singleton_behaviour.h"

namespace engine {
class Camera;
}

namespace Game::Scripts::Controllers {

enum class InputType { LocalJoystick = 0, ScreenSpace = 1, ScaledScreenSpace = 2 };

class InputController : public KestroUtils::SingletonBehaviour<InputController>,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
public:
    BUMPA_COMPONENT(InputController)
    using PointerEventData = engine::PointerEventData;

    /// A drag counts once the finger is this many inches (times the screen's dpi) from the press.
    static constexpr float InitialInputTreshold = 0.005f;

    static inline bool IsPressed = false;
    static inline engine::Event<bool> Pressed;
    static inline engine::Event<engine::Vector3> DragBegin;
    static inline engine::Event<engine::Vector2> PointerDown;
    static inline engine::Event<engine::Vector2, engine::Vector2> Dragging;
    static inline engine::Event<engine::Vector3> ScaledDragging;
    /// The drag direction on the ground, turned by the camera's heading; then the raw one as (x, y, 0).
    static inline engine::Event<engine::Vector3, engine::Vector3> DragInProgress;
    static inline engine::Event<const PointerEventData&> DragEnd;
    static inline engine::Event<> PointerUp;
    /// Clears the static state and every subscription; next to the statics, for a fresh process.
    static void ResetStatics();

    Controllers::InputType InputType = Controllers::InputType::LocalJoystick;
    std::string WaitJoystickCoroutineKey = "WaitForJoystick";

    KestroUI::KesFloatingJoystick* Joystick() const { return _joystick.Get(); }
    bool Idle() const { return _idle; }
    bool Active() const { return _active; }
    engine::Camera* MainCamera();

    /// Switches the raising of pointer and drag events on or off.
    void Toggle(bool on);
    /// Clears the pressed state and switches events off.
    void Reset();
    void ToggleJoyStick(bool toggle);
    /// Wires the parts that a scene file configures, for scenes built in code.
    void Wire(KestroUI::KesFloatingJoystick* joystick, engine::GameObject* joystickContent,
              engine::Image* raycastCatcher) {
        _joystick = joystick;
        _joystickContent = joystickContent;
        _raycastCatcher = raycastCatcher;
    }
    bool JoyStickActive() const;

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    void OnBeginDrag(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void OnEndDrag(const PointerEventData& data) override;

    void OnAwake() override {}
    void Start() override;
    void Configure(engine::Archive& a) override;

private:
    engine::Vector2 CalculateInputDirection(const PointerEventData& data) const;
    static engine::Routine WaitForJoystickEnabled(engine::Ref<InputController> self);
    void StopWaiting();

    engine::Ref<KestroUI::KesFloatingJoystick> _joystick;
    engine::Ref<engine::GameObject> _joystickContent;
    engine::Ref<engine::Image> _raycastCatcher;
    engine::Ref<engine::Camera> _mainCamera;
    bool _active = true;
    engine::Vector2 _dragStart;
    engine::Vector2 _halfScreen;
    bool _joystickEnabled = false;
    bool _idle = false;
    std::optional<PointerEventData> _cachedEvent;
    std::optional<PointerEventData> _lastBeginEvent;
    KestroLog::KesLog _log{"InputController", KestroLog::DebugLevels::Info};
};

}  // namespace Game::Scripts::Controllers
