#pragma once
// The readiness gate that several facades share: run an action now when something is ready, otherwise
// once, on the first raise of its event after which it is ready.
#include <functional>
#include <memory>

#include "engine/core/event.h"

namespace KestroUtils {

template <class... Args>
void DoAfterReady(engine::Event<Args...>& readied, std::function<bool()> isReady,
                  std::function<void()> action) {
    if (isReady()) {
        if (action) action();
        return;
    }
    auto token = std::make_shared<engine::EventToken>();
    *token =
        readied.Add([&readied, token, isReady = std::move(isReady), action = std::move(action)](Args...) {
            if (!isReady()) return;
            readied.Remove(*token);
            if (action) action();
        });
}

}  // namespace KestroUtils
