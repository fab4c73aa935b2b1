#pragma once
// Turns raw pointer input into interface events. The window (or a test) reports presses, moves and
// releases; they are queued and dispatched at the start of the next frame step, before any Update, to
// the topmost raycast target under the pointer:
//   down   → the nearest object, from the hit upwards, with an IPointerDownHandler;
//   moving more than the drag threshold from the press position → begin-drag, then drag on every move,
//            to the nearest IDragHandler (a press whose target is not the dragged object is released);
//   up     → pointer-up to the pressed object; a click when released over the object that the press
//            would have clicked and no drag began; end-drag when a drag ran.
// Every enabled handler component on the chosen object receives the event.
#include <functional>
#include <map>
#include <vector>

#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/ui/canvas_elements.h"
#include "engine/ui/pointer_event_data.h"

namespace engine {

class EventSystem final : public Component {
public:
    BUMPA_COMPONENT(EventSystem)

    enum class PointerKind { Down, Move, Up };
    /// Sees every pointer input at the moment it is dispatched, whoever fed it (a window, a script, a
    /// bot): the one place a recording can listen to all of them.
    using DispatchObserver = std::function<void(PointerKind kind, int pointerId, Vector2 screen)>;
    /// One observer for the process; an empty one stops observing.
    static void SetDispatchObserver(DispatchObserver observer);

    /// The first active event system of the running scene, or null.
    static EventSystem* current();

    /// Movement in pixels from the press position before a drag begins.
    int PixelDragThreshold() const { return dragThreshold_; }
    void SetPixelDragThreshold(int px) { dragThreshold_ = px < 0 ? 0 : px; }

    void PointerDown(int pointerId, Vector2 screen) { Queue(PointerKind::Down, pointerId, screen); }
    void PointerMove(int pointerId, Vector2 screen) { Queue(PointerKind::Move, pointerId, screen); }
    void PointerUp(int pointerId, Vector2 screen) { Queue(PointerKind::Up, pointerId, screen); }
    void Feed(PointerKind kind, int pointerId, Vector2 screen) { Queue(kind, pointerId, screen); }
    /// Dispatches the queued input now; the frame step does this by itself.
    void ProcessPending();

    /// The object of the topmost raycast target at `screen`, or null.
    GameObject* RaycastTopmost(Vector2 screen) const;
    /// Whether the pointer (while pressed) went down over an interface target.
    bool IsPointerOverGameObject(int pointerId = kMousePointerId) const;
    /// Pointers currently held down.
    int PressedPointerCount() const { return int(pointers_.size()); }

    void OnEnable() override;
    void OnDisable() override;
    void Configure(Archive& a) override;

private:
    using Kind = PointerKind;
    struct Input {
        Kind kind;
        int pointerId;
        Vector2 position;
    };
    struct Pointer {
        PointerEventData data;
        Ref<GameObject> clickTarget;
    };

    void Queue(Kind kind, int pointerId, Vector2 screen);
    void Press(int id, Vector2 screen);
    void Move(int id, Vector2 screen);
    void Release(int id, Vector2 screen);

    int dragThreshold_ = 10;
    std::vector<Input> queue_;
    std::vector<Input> batch_;
    /// Scratch of the raycast's walk over the canvases.
    mutable std::vector<CanvasElement> elements_;
    std::map<int, Pointer> pointers_;
    EventToken frameToken_;
};

}  // namespace engine
