#pragma once
// A view with a close button, the base of popups and overlays: the button, the objects shown and hidden
// with it, and what a press on it does. Each kind of view says only which manager closes it.
#include <vector>

#include "engine/scene/archive.h"
#include "engine/scene/game_object.h"
#include "framework/navigation/content_base.h"
#include "framework/navigation/navigation_button.h"
#include "framework/utils/kes_log.h"

namespace KestroNavigation::Models {

class ClosableView : public ContentBase {
public:
    /// May be absent.
    engine::Ref<NavigationButton> CloseButton;

    /// Shows or hides the button with its elements; while it shows, CloseButtonClicked is its click
    /// listener. Without a button nothing happens.
    virtual void SetCloseButtonVisibility(bool willBeOpened);
    /// When the button exists and its object is active, asks the view's manager to close.
    virtual void CloseButtonClicked();

    void Configure(engine::Archive& a) override {
        ContentBase::Configure(a);
        a.Field("CloseButton", CloseButton).Field("_closeButtonElements", _closeButtonElements);
    }

    /// Hands a press of a manager's close button to its active view; without one the press is logged as
    /// an error and goes nowhere.
    static void PassClick(ClosableView* activeView, const KestroLog::KesLog& log);

protected:
    std::vector<engine::Ref<engine::GameObject>> _closeButtonElements;

private:
    /// Asks the manager of this kind of view to close its active view.
    virtual void CloseThroughManager() = 0;
};

}  // namespace KestroNavigation::Models
