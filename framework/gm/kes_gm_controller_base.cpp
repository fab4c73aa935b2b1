#include "framework/gm/kes_gm_controller_base.h"

#include <memory>

#include "framework/utils/readiness_gate.h"

namespace KestroGM {

void KesGmControllerBase::SetIsInitialized(bool value) {
    if (_isInitialized == value) return;
    _isInitialized = value;
    Initialized.Raise();
}

void KesGmControllerBase::DoAfterInitialized(std::function<void()> action) {
    KestroUtils::DoAfterReady(
        Initialized, [] { return IsInitialized(); }, std::move(action));
}

}  // namespace KestroGM
