#pragma once
// An on-screen stick that floats: its ring appears where the finger goes down, the knob follows the
// finger inside the ring, and Direction gives the deflection, each axis in -1..1 (zero when untouched
// and inside the dead zone). The stick reads presses on its own area (or from whoever relays them), so it
// keeps working while its visuals are hidden.
#include <optional>

#include "engine/math/vector.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/rect_transform.h"

namespace KestroUI {

class KesFloatingJoystick : public engine::Component,
                            public engine::IPointerDownHandler,
                            public engine::IPointerUpHandler,
                            public engine::IDragHandler {
public:
    BUMPA_COMPONENT(KesFloatingJoystick)

    /// The sprite names of the drawn ring and knob.
    static constexpr const char* kRingSprite = "kes/joystick_ring";
    static constexpr const char* kKnobSprite = "kes/joystick_knob";

    /// The deflection: zero when untouched or inside the dead zone, otherwise within the unit circle.
    engine::Vector2 Direction() const { return _input; }
    bool IsHeld() const { return _pointerId.has_value(); }
    float DeadZone() const { return _deadZone; }
    void SetDeadZone(float d) { _deadZone = d < 0 ? 0 : (d > 1 ? 1 : d); }

    /// Wires the ring and knob that a scene file configures, for sticks built in code; hides the ring.
    void Wire(engine::RectTransform* background, engine::RectTransform* handle) {
        _background = background;
        _handle = handle;
        if (background) background->gameObject().SetActive(false);
    }

    void OnPointerDown(const engine::PointerEventData& d) override;
    void OnDrag(const engine::PointerEventData& d) override;
    void OnPointerUp(const engine::PointerEventData& d) override;

    void Awake() override;
    void OnDisable() override { Release(); }
    void Configure(engine::Archive& a) override {
        a.Field("_background", _background)
            .Field("_handle", _handle)
            .Field("_deadZone", _deadZone)
            .Field("_handleRange", _handleRange);
    }

    /// Draws the ring and knob pictures once (the renderer finds them by name).
    static void RegisterSprites();

private:
    void Follow(engine::Vector2 screen);
    void Release();
    /// Screen pixels to the units of this object's rectangle, relative to its pivot.
    engine::Vector2 ToLocal(engine::Vector2 screen) const;

    engine::Ref<engine::RectTransform> _background;
    engine::Ref<engine::RectTransform> _handle;
    /// A deflection below this fraction of the ring counts as none.
    float _deadZone = 0.1f;
    /// How far the knob may leave the centre, as a fraction of the ring's radius.
    float _handleRange = 1.0f;
    engine::Vector2 _input;
    engine::Vector2 _center;  // local units
    std::optional<int> _pointerId;
};

}  // namespace KestroUI
