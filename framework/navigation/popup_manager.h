#pragma once
// One popup at a time. This holds the direct open and the closing steps that the views and the back
// action use; the wait list with its opener, black lists and restores builds on it.
#include <memory>
#include <string>

#include "framework/navigation/content_manager_base.h"
#include "framework/navigation/popup_view.h"

namespace KestroNavigation {

class PopupManager : public Models::ContentManagerBase {
public:
    BUMPA_COMPONENT(PopupManager)

    KestroLog::KesLog Log{"PopupManager", KestroLog::DebugLevels::Info};

    /// The active view as a popup; none when no popup view is active.
    Models::PopupView* ActivePopupView() const { return dynamic_cast<Models::PopupView*>(ActiveView.Get()); }
    int32_t CurrentOrder() const { return _parentOrder + 5; }

    /// Opens the popup at once, whatever else is shown; none when it is not defined or refuses to open.
    Models::ContentBase* Open(const std::string& contentType,
                              Models::NavigationType navigationType = Models::NavigationType::Stack);
    /// Closes the active popup (animated) when it has that content type, or when none is active.
    void Close(const std::string& contentType);
    void Close() override;
    void CloseNow(const std::string& contentType);
    void CloseNow();
    void CloseButtonClicked();
    /// Throws std::out_of_range for an undefined type and std::bad_cast for a definition that is no popup.
    Models::PopupView* GetPopupView(const std::string& contentType);
    void ContentClosed(bool isSuccess) override;

private:
    Models::ContentBase* OpenEntry(const std::shared_ptr<Models::PopupParams>& params);

    /// The sorting order of the interface canvas on the manager's object.
    int32_t _parentOrder = 0;
};

}  // namespace KestroNavigation
