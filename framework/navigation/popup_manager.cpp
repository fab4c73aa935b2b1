#include "framework/navigation/popup_manager.h"

#include <typeinfo>

namespace KestroNavigation {

using Models::ContentBase;
using Models::PopupView;

ContentBase* PopupManager::Open(const std::string& contentType, Models::NavigationType navigationType) {
    return OpenEntry(std::make_shared<Models::PopupParams>(contentType, navigationType, false));
}

ContentBase* PopupManager::OpenEntry(const std::shared_ptr<Models::PopupParams>& params) {
    if (ContentBase* defined = params ? FindDefinition(params->ContentType) : nullptr;
        defined && !dynamic_cast<PopupView*>(defined)) {
        Log.Error("Content type " + params->ContentType + " is not defined as a popup!");
        return nullptr;
    }
    ContentBase* view = Initialize(params);
    if (!view) return nullptr;
    params->SortingOrder = CurrentOrder();
    return static_cast<PopupView*>(view)->OpenPopup(params) ? view : nullptr;
}

void PopupManager::Close(const std::string& contentType) {
    if (!ActiveView.IsAlive() || CompareActiveContentType(contentType))
        Close();
    else
        Log.Warning("Popup is NOT active: " + contentType);
}

void PopupManager::Close() {
    Log.Debug("Closing...");
    ContentManagerBase::Close();
    if (PopupView* popup = ActivePopupView()) {
        Log.Warning("Closing active view...", "Close");
        popup->ClosePopup();
    }
}

void PopupManager::CloseNow(const std::string& contentType) {
    if (!ActiveView.IsAlive() || CompareActiveContentType(contentType))
        CloseNow();
    else
        Log.Warning("Popup is NOT active: " + contentType);
}

void PopupManager::CloseNow() {
    Log.Debug("Closing Now!");
    ContentManagerBase::Close();
    if (PopupView* popup = ActivePopupView()) {
        Log.Warning("Closing active view Now!", "Close");
        popup->ClosePopupNow();
    }
}

void PopupManager::CloseButtonClicked() {
    PopupView* popup = ActivePopupView();
    if (!popup) {
        Log.Error("ActivePopupView is NULL!");
        return;
    }
    popup->CloseButtonClicked();
}

PopupView* PopupManager::GetPopupView(const std::string& contentType) {
    ContentBase* view = Definitions().At(contentType).Get();
    if (!view) return nullptr;
    if (auto* popup = dynamic_cast<PopupView*>(view)) return popup;
    throw std::bad_cast();
}

void PopupManager::ContentClosed(bool /*isSuccess*/) {
    ContentManagerBase::ContentClosed(false);
}

}  // namespace KestroNavigation
