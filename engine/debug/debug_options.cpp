/*
 * Holds the process-wide list of option containers and the single observer. Lookups walk the
 * containers in registration order and return pointers into their own option vectors, so a result
 * is good only while its container lives and leaves that vector unchanged. SetInt and Invoke tell
 * the observer first, then run the option's function.
 */
#include "engine/debug/debug_options.h"

#include <algorithm>

#include "engine/core/process_state.h"

namespace engine {

namespace {
std::vector<std::shared_ptr<DebugOptionContainer>>& Containers() {
    static std::vector<std::shared_ptr<DebugOptionContainer>> containers;
    return containers;
}
DebugPanelService::Observer& TheObserver() {
    static DebugPanelService::Observer observer;
    return observer;
}
const bool kRegistered = ProcessState::Register(&DebugPanelService::Reset);
}  // namespace

// An absent limit leaves its side open. The maximum is applied last, so it wins if the limits
// cross: 7 with minimum 10 and maximum 5 gives 5.
int DebugOption::Clamp(int value) const {
    if (minimum && value < *minimum) value = *minimum;
    if (maximum && value > *maximum) value = *maximum;
    return value;
}

void DebugPanelService::AddOptionContainer(std::shared_ptr<DebugOptionContainer> container) {
    (void)kRegistered;
    auto& all = Containers();
    // Compares pointers, not contents, so two containers with equal options both stay.
    if (!container || std::find(all.begin(), all.end(), container) != all.end()) return;
    all.push_back(std::move(container));
}

void DebugPanelService::RemoveOptionContainer(const DebugOptionContainer* container) {
    auto& all = Containers();
    std::erase_if(all, [container](const auto& c) { return c.get() == container; });
}

const std::vector<std::shared_ptr<DebugOptionContainer>>& DebugPanelService::OptionContainers() {
    return Containers();
}

std::vector<const DebugOption*> DebugPanelService::SortedOptions() {
    std::vector<const DebugOption*> out;
    for (const auto& c : Containers())
        for (const DebugOption& o : c->Options()) out.push_back(&o);
    // Stability keeps ties in the order gathered above, which is registration, then declaration
    // order.
    std::stable_sort(out.begin(), out.end(),
                     [](const DebugOption* a, const DebugOption* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

// When containers share an option name, the one registered first wins.
const DebugOption* DebugPanelService::Find(const std::string& name) {
    for (const auto& c : Containers())
        for (const DebugOption& o : c->Options())
            if (o.name == name) return &o;
    return nullptr;
}

void DebugPanelService::SetInt(const DebugOption& option, int value) {
    if (!option.setInt) return;
    // Runs before the setter, so the observer can still read the old value. It gets the value as
    // passed in, which is not clamped here.
    if (auto& observe = TheObserver()) observe(option, value);
    option.setInt(value);
}

void DebugPanelService::Invoke(const DebugOption& option) {
    if (!option.invoke) return;
    // nullopt marks a button press, as opposed to a set value.
    if (auto& observe = TheObserver()) observe(option, std::nullopt);
    option.invoke();
}

void DebugPanelService::SetObserver(Observer observer) {
    TheObserver() = std::move(observer);
}

void DebugPanelService::Reset() {
    Containers().clear();
    TheObserver() = {};
}

}  // namespace engine
