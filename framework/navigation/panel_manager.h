#pragma once
// One full-screen panel at a time. A change of panel closes the shown one and opens the next one fixed
// step after the close has been reported; in between no panel is active.
#include <memory>
#include <string>

#include "framework/navigation/content_manager_base.h"
#include "framework/navigation/panel_view.h"

namespace KestroNavigation {

class PanelManager : public Models::ContentManagerBase {
public:
    BUMPA_COMPONENT(PanelManager)

    /// The panel that closed last.
    engine::Ref<Models::PanelView> PreviousPanelView;
    KestroLog::KesLog Log{"PanelManager", KestroLog::DebugLevels::Info};

    /// The active view as a panel; none when no panel is active.
    Models::PanelView* ActivePanelView() const {
        return engine::ComponentCast<Models::PanelView>(ActiveView.Get());
    }

    Models::ContentBase* Open(const std::string& contentType) {
        return Open(std::make_shared<Models::PanelParams>(contentType));
    }
    /// Opens the panel when no panel is active; none (logged) otherwise or when it is not defined.
    virtual Models::ContentBase* Open(const std::shared_ptr<Models::PanelParams>& panelParams);
    void ChangePanel(const std::string& contentType) {
        ChangePanel(std::make_shared<Models::PanelParams>(contentType));
    }
    /// Nothing when that panel is already shown (the new parameters are dropped).
    void ChangePanel(const std::shared_ptr<Models::PanelParams>& panelParams);
    /// The defined panel view; throws std::invalid_argument for an undefined type; none for a
    /// definition that is no panel.
    Models::PanelView* GetPanelView(const std::string& contentType);
    void Close() override;
    void ContentClosed(bool isSuccess) override;
};

}  // namespace KestroNavigation
