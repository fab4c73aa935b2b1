/*
 * Opens, swaps and closes panels. Open refuses while a panel is active, so ChangePanel hands the
 * opening to CloseAndDo as the step that follows the close. Close calls the view's Close and
 * OnClosed in turn, and ContentClosed keeps the panel as the previous one.
 */
#include "framework/navigation/panel_manager.h"

#include <stdexcept>

namespace KestroNavigation {

using Models::ContentBase;
using Models::PanelView;

ContentBase* PanelManager::Open(const std::shared_ptr<Models::PanelParams>& panelParams) {
    if (ActiveView.IsAlive()) {
        Log.Error(ActiveParams->ContentType + " is ALREADY opened. Close it or use ChangePanel");
        return nullptr;
    }
    if (!panelParams) return Initialize(panelParams);  // logs the missing parameters
    Log.Debug("Opening Panel: " + panelParams->ContentType);
    // A definition of another kind would become the active view and could never report back.
    if (ContentBase* defined = FindDefinition(panelParams->ContentType);
        defined && !dynamic_cast<PanelView*>(defined)) {
        Log.Error("Content type " + panelParams->ContentType + " is not defined as a panel!");
        return nullptr;
    }
    ContentBase* view = Initialize(panelParams);
    if (!view) return nullptr;
    auto* panel = static_cast<PanelView*>(view);
    panel->OpenPanel(panelParams);
    return panel;
}

void PanelManager::ChangePanel(const std::shared_ptr<Models::PanelParams>& panelParams) {
    if (panelParams && CompareActiveContentType(panelParams->ContentType)) return;
    if (panelParams) Log.Debug("Changing Panel To: " + panelParams->ContentType);
    // The opening runs later, when the manager may already be destroyed; the reference then gives
    // null and nothing opens. Capturing panelParams keeps the parameters alive until that point.
    engine::Ref<PanelManager> self(this);
    CloseAndDo([self, panelParams] {
        if (PanelManager* manager = self.Get()) manager->Open(panelParams);
    });
}

PanelView* PanelManager::GetPanelView(const std::string& contentType) {
    Models::ContentDefinitionDictionary& definitions = Definitions();
    if (!definitions.ContainsKey(contentType))
        throw std::invalid_argument("Content type " + contentType + " is not defined as a panel!");
    return dynamic_cast<PanelView*>(definitions.At(contentType).Get());
}

void PanelManager::Close() {
    ContentManagerBase::Close();
    ContentBase* view = ActiveView.Get();
    if (!view) return;
    Log.Debug("Closing Panel: " + ActiveParams->ContentType);
    view->Close();
    // The close is reported from here and not by the view's Close, in the same order as
    // ClosePanel. An overlay view instead calls OnClosed itself, after its animation if it has
    // one.
    view->OnClosed();
}

void PanelManager::ContentClosed(bool /*isSuccess*/) {
    if (PanelView* panel = ActivePanelView()) {
        PreviousPanelView = panel;
        Log.Debug("Panel Closed: " + ActiveParams->ContentType);
    }
    ContentManagerBase::ContentClosed(false);
}

}  // namespace KestroNavigation
