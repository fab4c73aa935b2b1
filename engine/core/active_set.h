#pragma once
// The components of one kind that are active and enabled, kept by their own OnEnable and OnDisable so
// that drawing and main-camera lookups never search the scene. Joining and leaving are O(1): each member
// holds its slot. The order is not kept (a leaving member's slot is taken by the last one).
#include <cstdint>
#include <vector>

namespace engine {

template <class T>
class ActiveSet {
public:
    /// The process-wide set of T (one runtime exists at a time, and its members leave when it clears).
    static ActiveSet& Of() {
        static ActiveSet set;
        return set;
    }

    void Add(T& item, int32_t& slot) {
        if (slot >= 0) return;
        slot = static_cast<int32_t>(items_.size());
        items_.push_back(&item);
        slots_.push_back(&slot);
    }
    void Remove(int32_t& slot) {
        if (slot < 0) return;
        size_t at = static_cast<size_t>(slot);
        items_[at] = items_.back();
        slots_[at] = slots_.back();
        *slots_[at] = static_cast<int32_t>(at);
        items_.pop_back();
        slots_.pop_back();
        slot = -1;
    }
    const std::vector<T*>& Items() const { return items_; }

private:
    std::vector<T*> items_;
    std::vector<int32_t*> slots_;
};

}  // namespace engine
