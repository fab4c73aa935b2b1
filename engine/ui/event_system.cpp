#include "engine/ui/event_system.h"

#include "engine/core/frame_hooks.h"
#include "engine/core/process_state.h"
#include "engine/scene/archive.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas_elements.h"

namespace engine {

namespace {

template <class H>
bool HasHandler(const GameObject& o) {
    for (auto& c : o.Components())
        if (dynamic_cast<H*>(c.get()) && c->IsActiveAndEnabled()) return true;
    return false;
}

/// The hit object or its nearest ancestor that handles H.
template <class H>
GameObject* HandlerTarget(GameObject* hit) {
    for (GameObject* o = hit; o; o = o->Parent())
        if (HasHandler<H>(*o)) return o;
    return nullptr;
}

/// Calls `call` on every enabled H of `target`; a handler may deactivate or destroy others meanwhile.
template <class H, class F>
void Execute(GameObject* target, F call) {
    if (!target) return;
    // Handles, not pointers: a handler may destroy another. Held on the stack for the usual few, so
    // a drag sends its events without allocating.
    constexpr size_t kInline = 8;
    Ref<Component> inlineReceivers[kInline];
    std::vector<Ref<Component>> more;
    size_t count = 0;
    for (auto& c : target->Components())
        if (dynamic_cast<H*>(c.get())) {
            if (count < kInline)
                inlineReceivers[count] = c.get();
            else
                more.emplace_back(c.get());
            ++count;
        }
    for (size_t i = 0; i < count; ++i) {
        Component* c = i < kInline ? inlineReceivers[i].Get() : more[i - kInline].Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        call(*dynamic_cast<H*>(c));
    }
}

EventSystem::DispatchObserver& Observer() {
    static EventSystem::DispatchObserver observer;
    return observer;
}
// The event systems enabled now: asked for by the bot's finger every frame, and a scan of the scene's
// components for the one of them is most of what that costs.
std::vector<Ref<EventSystem>>& EnabledSystems() {
    static std::vector<Ref<EventSystem>> enabled;
    return enabled;
}
void ResetStatics() {
    Observer() = {};
    EnabledSystems().clear();
}
const bool g_resetRegistered = ProcessState::Register(&ResetStatics);

}  // namespace

void EventSystem::SetDispatchObserver(DispatchObserver observer) {
    Observer() = std::move(observer);
}

EventSystem* EventSystem::current() {
    Scene* scene = Scene::CurrentOrNull();
    if (!scene) return nullptr;
    std::vector<Ref<EventSystem>>& enabled = EnabledSystems();
    std::erase_if(enabled, [](const Ref<EventSystem>& e) { return !e.IsAlive(); });
    // The usual single one answers for itself; anything else (two of them, one waking up or going away
    // this frame) is settled by the scene's own order.
    if (enabled.size() == 1) {
        EventSystem* only = enabled.front().Get();
        if (only->IsFindable() && &only->gameObject().scene() == scene) return only;
    }
    return scene->FindFirstActive<EventSystem>();
}

void EventSystem::OnEnable() {
    frameToken_ = FrameHooks::Current().FrameBegan.Add([this] { ProcessPending(); });
    EnabledSystems().emplace_back(this);
}

void EventSystem::OnDisable() {
    std::erase(EnabledSystems(), Ref<EventSystem>(this));
    FrameHooks::Current().FrameBegan.Remove(frameToken_);
    queue_.clear();
    pointers_.clear();
}

void EventSystem::Queue(Kind kind, int pointerId, Vector2 screen) {
    // Moves within one frame fold into the last one; the delta then covers them all.
    if (kind == Kind::Move && !queue_.empty() && queue_.back().kind == Kind::Move &&
        queue_.back().pointerId == pointerId) {
        queue_.back().position = screen;
        return;
    }
    queue_.push_back(Input{kind, pointerId, screen});
}

void EventSystem::ProcessPending() {
    // The queue's and the batch's room are swapped back and forth, never given up.
    batch_.clear();
    batch_.swap(queue_);
    for (auto& in : batch_) {
        if (auto& observe = Observer()) observe(in.kind, in.pointerId, in.position);
        switch (in.kind) {
            case Kind::Down:
                Press(in.pointerId, in.position);
                break;
            case Kind::Move:
                Move(in.pointerId, in.position);
                break;
            case Kind::Up:
                Release(in.pointerId, in.position);
                break;
        }
    }
}

GameObject* EventSystem::RaycastTopmost(Vector2 screen) const {
    Scene* scene = Scene::CurrentOrNull();
    if (!scene) return nullptr;
    CollectCanvasElements(*scene, elements_, CanvasElementSet::PointerTargets);
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it)
        if (it->layout.ContainsScreenPoint(screen)) return &it->graphic->gameObject();
    return nullptr;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.data.pointerCurrentRaycast.IsAlive();
}

void EventSystem::Press(int id, Vector2 screen) {
    if (pointers_.count(id)) Release(id, screen);  // a lost release; never leave a press hanging
    Pointer& p = pointers_[id];
    PointerEventData& d = p.data;
    d.pointerId = id;
    d.position = d.pressPosition = screen;
    d.delta = {};
    d.dragging = false;
    d.eligibleForClick = true;
    GameObject* hit = RaycastTopmost(screen);
    d.pointerCurrentRaycast = hit;
    GameObject* press = HandlerTarget<IPointerDownHandler>(hit);
    p.clickTarget = HandlerTarget<IPointerClickHandler>(hit);
    d.pointerPress = press ? press : p.clickTarget.Get();
    d.pointerDrag = HandlerTarget<IDragHandler>(hit);
    PointerEventData copy = d;
    Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(copy); });
}

void EventSystem::Move(int id, Vector2 screen) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    PointerEventData& d = it->second.data;
    d.delta = screen - d.position;
    d.position = screen;
    d.pointerCurrentRaycast = RaycastTopmost(screen);
    GameObject* drag = d.pointerDrag.Get();
    if (!drag) return;
    if (!d.dragging) {
        float threshold = float(dragThreshold_);
        if ((screen - d.pressPosition).SqrMagnitude() < threshold * threshold) return;
        d.dragging = true;
        d.eligibleForClick = false;  // a drag is never also a tap
        PointerEventData copy = d;
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(copy); });
    }
    if (GameObject* press = d.pointerPress.Get(); press != drag) {
        PointerEventData copy = d;
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(copy); });
        d.eligibleForClick = false;
        d.pointerPress.Reset();
    }
    PointerEventData copy = d;
    Execute<IDragHandler>(d.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(copy); });
}

void EventSystem::Release(int id, Vector2 screen) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Pointer p = it->second;
    pointers_.erase(it);
    PointerEventData& d = p.data;
    d.delta = screen - d.position;
    d.position = screen;
    GameObject* hit = RaycastTopmost(screen);
    d.pointerCurrentRaycast = hit;
    Execute<IPointerUpHandler>(d.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    GameObject* click = p.clickTarget.Get();
    if (d.eligibleForClick && click && click == HandlerTarget<IPointerClickHandler>(hit))
        Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    if (d.dragging)
        Execute<IEndDragHandler>(d.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });
}

void EventSystem::Configure(Archive& a) {
    a.Field("pixelDragThreshold", dragThreshold_);
}

}  // namespace engine
