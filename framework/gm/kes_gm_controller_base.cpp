#include "framework/gm/kes_gm_controller_base.h"

#include <memory>

namespace KestroGM {

void KesGmControllerBase::SetIsInitialized(bool value) {
    if (_isInitialized == value) return;
    _isInitialized = value;
    Initialized.Raise();
}

void KesGmControllerBase::DoAfterInitialized(std::function<void()> action) {
    if (IsInitialized()) {
        if (action) action();
        return;
    }
    auto token = std::make_shared<engine::EventToken>();
    *token = Initialized.Add([token, action = std::move(action)] {
        if (!IsInitialized()) return;
        Initialized.Remove(*token);
        if (action) action();
    });
}

}  // namespace KestroGM
