#pragma once
// A button: clicks when a press is released over it, unless it or a canvas group above it is not
// interactable. Its target graphic is tinted by its state; subclasses can add pointer behaviour by
// overriding the handlers (call the base).
#include <cstdint>
#include <vector>

#include "engine/core/event.h"
#include "engine/math/color.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_event_data.h"

namespace engine {

struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void Configure(Archive& a) {
        a.Field("normalColor", normalColor)
            .Field("pressedColor", pressedColor)
            .Field("disabledColor", disabledColor);
    }
};

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
public:
    BUMPA_COMPONENT(Button)

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on);
    /// Interactable itself and under no canvas group that switches interaction off.
    bool IsInteractable() const;
    /// Held down by a pointer right now.
    bool IsPressed() const { return pressCount_ > 0 && IsInteractable(); }

    /// The graphic tinted by the state: the configured one, else the graphic on this object.
    Graphic* TargetGraphic() const;
    void SetTargetGraphic(Graphic* g) { targetGraphic_ = g; }
    const ColorBlock& Colors() const { return colors_; }
    void SetColors(const ColorBlock& c) { colors_ = c; }
    /// The multiplier the renderer applies to the target graphic's colour now.
    Color CurrentTint() const;

    /// Raised on every click, in subscription order.
    Event<> onClick;
    /// Pointer hooks, for whoever wants press and release without subclassing.
    Event<const PointerEventData&> PointerDown;
    Event<const PointerEventData&> PointerUp;

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    void OnPointerClick(const PointerEventData& data) override;
    void OnEnable() override;
    void OnDisable() override;
    /// The buttons active and enabled now, in no particular order: whose tints the interface draws.
    static const std::vector<Button*>& Active();

    void Configure(Archive& a) override;

private:
    bool interactable_ = true;
    Ref<Graphic> targetGraphic_;
    ColorBlock colors_;
    int pressCount_ = 0;
    int32_t activeSlot_ = -1;
};

}  // namespace engine
