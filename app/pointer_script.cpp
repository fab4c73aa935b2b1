/*
 * Plays pointer events from a script of JSON lines into the current event system. Load reads the
 * text within a size limit and passes it to Parse, which checks each line, sorts the events by
 * frame and rewinds _next. Feed then moves _next forward as frames pass and converts each position
 * with the caller's function; it relies on the sort, as it stops at the first event not yet due.
 */
#include "app/pointer_script.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/json_lines.h"
#include "engine/core/bounded_file.h"
#include "engine/platform/screen.h"
#include "engine/ui/event_system.h"

namespace app {

bool PointerScript::Load(const std::string& path, std::string& error) {
    auto text = engine::ReadBoundedFile(path, kMaxFileBytes, error);
    return text && Parse(*text, path, error);
}

bool PointerScript::Parse(const std::string& text, const std::string& name, std::string& error) {
    std::vector<Event> events;
    bool ok = ReadJsonLines(text, name, error, [&events](const nlohmann::json& j) -> std::string {
        auto frame = j.find("frame");
        // The type is tested before the comparisons, and the upper limit keeps the value within an
        // int for the get below.
        if (frame == j.end() || !frame->is_number_integer() || *frame < 0 || *frame > 100000000)
            return "\"frame\" must be a whole number from 0";
        auto type = j.find("type");
        if (type == j.end() || !type->is_string()) return "\"type\" must be \"down\", \"drag\" or \"up\"";
        Event e;
        e.frame = frame->get<int>();
        const std::string& t = type->get_ref<const std::string&>();
        if (t == "down")
            e.type = Type::Down;
        else if (t == "drag")
            e.type = Type::Drag;
        else if (t == "up")
            e.type = Type::Up;
        else
            return "\"type\" must be \"down\", \"drag\" or \"up\", not \"" + t + "\"";
        // Both coordinates are required for each type, an "up" included; `out` points into e, so
        // one loop body fills either field.
        for (auto [key, out] : {std::pair{"x", &e.x}, std::pair{"y", &e.y}}) {
            auto v = j.find(key);
            if (v == j.end() || !v->is_number() || !std::isfinite(v->get<double>()))
                return std::string("\"") + key + "\" must be a number";
            *out = v->get<float>();
        }
        events.push_back(e);
        return "";
    });
    // After a fault the events loaded before and their _next stay as they were.
    if (!ok) return false;
    // Lines in any order; within a frame the file's order stands.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    _events = std::move(events);
    _next = 0;
    return true;
}

// At a screen height of 960, y 700 from the top becomes 260 from the bottom.
engine::Vector2 PointerScript::HeadlessToScreen(float x, float y) {
    return {x, float(engine::Screen::Height()) - y};
}

void PointerScript::Feed(int frame, const ToScreen& toScreen) {
    engine::EventSystem* es = engine::EventSystem::current();
    // Takes events of earlier frames too: one at frame 0 goes out with the first call, and a jump
    // in `frame` leaves none behind.
    for (; _next < _events.size() && _events[_next].frame <= frame; ++_next) {
        const Event& e = _events[_next];
        // Without an event system the event is dropped, not kept for later: _next still passes it.
        if (!es) continue;
        engine::Vector2 p = toScreen(e.x, e.y);
        switch (e.type) {
            case Type::Down:
                es->PointerDown(kPointerId, p);
                break;
            case Type::Drag:
                es->PointerMove(kPointerId, p);
                break;
            case Type::Up:
                es->PointerUp(kPointerId, p);
                break;
        }
    }
}

}  // namespace app
