#pragma once
// A dialog. It grows to full size over 0.3 s when it opens and shrinks to 0.3 over 0.2 s when it closes;
// its close button shows only while it is fully open.
#include <any>
#include <memory>

#include "framework/navigation/closable_view.h"

namespace KestroNavigation::Models {

class PopupView : public ClosableView {
public:
    static constexpr float ClosedScale = 0.3f;
    static constexpr float OpeningAnimationTime = 0.3f;
    static constexpr float ClosingAnimationTime = 0.2f;

    void CleanCloseCallback() { CloseCallback = nullptr; }

    /// Opens, hides the close button and plays the opening animation; false when the popup refuses.
    virtual bool OpenPopup(const std::shared_ptr<PopupParams>& params);
    /// Shows the popup again with the parameters and callbacks of its last open.
    virtual bool RestorePopup(const std::any& info);
    /// Activates the view and raises Opening without initializing it again.
    virtual void Restore(const std::any& info);
    using ContentBase::Open;
    virtual void Open(const std::shared_ptr<PopupParams>& params) { ContentBase::Open(params); }
    virtual void ClosePopup() { Close(); }
    /// Closes without animation: Closed is reported within the call.
    virtual void ClosePopupNow();
    virtual void OpeningAnimation();
    virtual void ClosingAnimation();
    /// Hides the close button and plays the closing animation, which deactivates and reports Closed.
    void Close() override;

private:
    void CloseThroughManager() override;
};

}  // namespace KestroNavigation::Models
