#pragma once
// Hands the pointer events that reach this object's graphic on to the objects it lists (a controller
// on a manager object, a stick on its own area), so one full-screen catcher can feed several listeners.
// Every enabled component of a target that implements the event's handler interface receives it, in the
// order the targets are listed.
#include <vector>

#include "engine/core/scratch_list.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/ui/pointer_event_data.h"

namespace KestroUI {

class KesPointerRelay : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
public:
    BUMPA_COMPONENT(KesPointerRelay)

    std::vector<engine::Ref<engine::GameObject>> Targets;

    void OnPointerDown(const engine::PointerEventData& d) override { Send(d, &Down); }
    void OnPointerUp(const engine::PointerEventData& d) override { Send(d, &Up); }
    void OnBeginDrag(const engine::PointerEventData& d) override { Send(d, &Begin); }
    void OnDrag(const engine::PointerEventData& d) override { Send(d, &Drag); }
    void OnEndDrag(const engine::PointerEventData& d) override { Send(d, &End); }

    void Configure(engine::Archive& a) override { a.Field("Targets", Targets); }

private:
    using Call = void (*)(engine::Component&, const engine::PointerEventData&);
    static void Down(engine::Component& c, const engine::PointerEventData& d) {
        if (auto* h = dynamic_cast<engine::IPointerDownHandler*>(&c)) h->OnPointerDown(d);
    }
    static void Up(engine::Component& c, const engine::PointerEventData& d) {
        if (auto* h = dynamic_cast<engine::IPointerUpHandler*>(&c)) h->OnPointerUp(d);
    }
    static void Begin(engine::Component& c, const engine::PointerEventData& d) {
        if (auto* h = dynamic_cast<engine::IBeginDragHandler*>(&c)) h->OnBeginDrag(d);
    }
    static void Drag(engine::Component& c, const engine::PointerEventData& d) {
        if (auto* h = dynamic_cast<engine::IDragHandler*>(&c)) h->OnDrag(d);
    }
    static void End(engine::Component& c, const engine::PointerEventData& d) {
        if (auto* h = dynamic_cast<engine::IEndDragHandler*>(&c)) h->OnEndDrag(d);
    }
    void Send(const engine::PointerEventData& d, Call call) {
        // A target may switch this object off or destroy another target meanwhile.
        auto receivers = _receivers.Take();
        for (auto& t : Targets)
            if (engine::GameObject* o = t.Get())
                for (auto& c : o->Components()) receivers->emplace_back(c.get());
        for (auto& r : *receivers)
            if (engine::Component* c = r.Get(); c && c->IsActiveAndEnabled()) call(*c, d);
    }
    engine::ScratchList<engine::Ref<engine::Component>> _receivers;
};

}  // namespace KestroUI
