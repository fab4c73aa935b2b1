#pragma once
// One overlay at a time, above everything else.
#include <memory>
#include <string>

#include "framework/navigation/content_manager_base.h"
#include "framework/navigation/overlay_view.h"

namespace KestroNavigation {

class OverlayManager : public Models::ContentManagerBase {
public:
    BUMPA_COMPONENT(OverlayManager)

    /// The overlay that closed last.
    engine::Ref<Models::OverlayView> PreviousOverlayView;
    KestroLog::KesLog Log{"ContentManagerBase", KestroLog::DebugLevels::Info};

    Models::OverlayView* ActiveOverlayView() const {
        return engine::ComponentCast<Models::OverlayView>(ActiveView.Get());
    }

    /// Animated, with the close button and the background; refused (logged) while an overlay is active.
    Models::ContentBase* Open(const std::string& contentType);
    /// Does not check for an active overlay: the caller takes care of that.
    virtual Models::ContentBase* Open(const std::shared_ptr<Models::OverlayParams>& overlayParams);
    /// Throws std::out_of_range for an undefined type and std::bad_cast for a definition that is no overlay.
    Models::OverlayView* GetOverlayView(const std::string& contentType);
    void CloseButtonClicked();
    void Close() override;
    void ContentClosed(bool isSuccess) override;
};

}  // namespace KestroNavigation
