#include "engine/core/process_state.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
std::vector<ProcessState::ResetFn>& Resets() {
    static std::vector<ProcessState::ResetFn> resets;  // built on first use: safe from static initialisers
    return resets;
}
}  // namespace

bool ProcessState::Register(ResetFn reset) {
    auto& r = Resets();
    if (reset && std::find(r.begin(), r.end(), reset) == r.end()) r.push_back(reset);
    return true;
}

void ProcessState::Reset() {
    for (ResetFn fn : Resets()) fn();
}

}  // namespace engine
