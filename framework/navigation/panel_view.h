#pragma once
// A full-screen panel. It opens and closes at once; it does not report Opened by itself (a panel that
// needs the event raises it).
#include <memory>

#include "framework/navigation/content_base.h"
#include "framework/utils/kes_log.h"

namespace KestroNavigation::Models {

class PanelView : public ContentBase {
public:
    BUMPA_COMPONENT(PanelView)

    KestroLog::KesLog Log{"PanelView", KestroLog::DebugLevels::Info};

    /// The stored parameters (shared with the manager and the caller).
    const std::shared_ptr<PanelParams>& Parameters() const { return _panelParams; }
    /// A shallow copy of the stored parameters; none when the panel was never opened.
    std::shared_ptr<PanelParams> GetParameters() const {
        return _panelParams ? _panelParams->CreateShallowCopy() : nullptr;
    }
    void OpenPanel(const std::shared_ptr<PanelParams>& params) {
        _panelParams = params;
        Open(params);
    }
    void ClosePanel() {
        Close();
        OnClosed();
    }

    using ContentBase::Open;
    /// The panel's own opening step; a game panel overrides it and ends with this base open.
    virtual void Open(const std::shared_ptr<PanelParams>& params) { ContentBase::Open(params); }

protected:
    std::shared_ptr<PanelParams> _panelParams;
};

}  // namespace KestroNavigation::Models
