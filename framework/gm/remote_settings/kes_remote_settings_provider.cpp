/*
 * Announces the outcome of loading settings in two stages: RemoteSettingsReceived immediately,
 * then Initialized from a callback after a fixed update.
 */
#include "framework/gm/remote_settings/kes_remote_settings_provider.h"

#include <memory>

#include "framework/routines/coroutine_controller.h"

namespace KestroGM::RemoteSettings {

void KesRemoteSettingsProvider::DoAfterInitialized(std::function<void()> action) {
    if (_isInitialized) {
        action();
        return;
    }
    Initialized.AddOnce([action = std::move(action)](bool) { action(); });
}

void KesRemoteSettingsProvider::SetRemoteSettingsReceived(bool isSuccess) {
    // Set before the event, because listeners such as RemoteVariable return early while it is
    // false.
    _isRemoteSettingsReceived = isSuccess;
    RemoteSettingsReceived.Raise(isSuccess);
    KestroCoroutine::CoroutineController::DoAfterFixedUpdate(
        [this, isSuccess] {
            // Set before raising, so DoAfterInitialized called from a handler runs its action at
            // once.
            _isInitialized = true;
            Initialized.Raise(isSuccess);
        },
        std::string("gmRemoteSettingsInitialization"), false);
}

}  // namespace KestroGM::RemoteSettings
