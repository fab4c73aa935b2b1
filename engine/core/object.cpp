/*
 * Keeps the slot table that handles resolve through. Construction takes a freed slot or appends
 * one, and destruction empties the slot and queues its index for reuse.
 */
#include "engine/core/object.h"

#include <vector>

namespace engine {

namespace {
using handles::detail::Slot;
struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays null
    std::vector<uint32_t> free;
    int live = 0;
    ~Registry() { handles::detail::slotView = {}; }
};
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

Object::Object() {
    auto& r = Reg();
    uint32_t index;
    if (!r.free.empty()) {
        index = r.free.back();
        r.free.pop_back();
    } else {
        index = static_cast<uint32_t>(r.slots.size());
        r.slots.push_back(Slot{});
        // Appending can move the vector's storage, so the view must be refreshed here; reusing a
        // slot moves nothing.
        handles::detail::slotView = {r.slots.data(), r.slots.size()};
    }
    r.slots[index].object = this;
    handle_ = {index, r.slots[index].generation};
    ++r.live;
}

Object::~Object() {
    auto& r = Reg();
    Slot& s = r.slots[handle_.index];
    s.object = nullptr;
    // Outdates old handles: once {3, 1} is destroyed, slot 3 next gives out {3, 2}.
    ++s.generation;
    r.free.push_back(handle_.index);
    --r.live;
}

namespace handles {
int LiveCount() {
    return Reg().live;
}
}  // namespace handles

}  // namespace engine
