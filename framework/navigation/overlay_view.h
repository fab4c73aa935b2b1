#pragma once
// An overlay: one layer above everything. It scales in (0.3 → 1 over 0.3 s) and out (→ 0.3 over 0.2 s)
// unless its parameters switch the animation off.
#include <memory>
#include <vector>

#include "framework/navigation/close_button_holder.h"
#include "framework/navigation/content_base.h"

namespace KestroNavigation::Models {

class OverlayView : public ContentBase {
public:
    BUMPA_COMPONENT(OverlayView)

    static constexpr float ClosedScale = 0.3f;
    static constexpr float OpeningAnimationTime = 0.3f;
    static constexpr float ClosingAnimationTime = 0.2f;

    /// May be absent.
    engine::Ref<NavigationButton> CloseButton;
    std::shared_ptr<Models::OverlayParams> OverlayParams;

    void OpenOverlay(const std::shared_ptr<Models::OverlayParams>& params);
    void CloseOverlay() { Close(); }

    using ContentBase::Open;
    /// The overlay's own opening step (the base open); a game overlay overrides it.
    virtual void Open(const std::shared_ptr<Models::OverlayParams>& params) { ContentBase::Open(params); }
    virtual void CloseButtonClicked();
    virtual void SetCloseButtonVisibility(bool willBeOpened) {
        CloseButtonHolder::SetVisibility(CloseButton, _closeButtonElements, willBeOpened, this,
                                         &OverlayView::CloseButtonClicked);
    }
    void Close() override;

    void Configure(engine::Archive& a) override {
        ContentBase::Configure(a);
        a.Field("CloseButton", CloseButton).Field("_closeButtonElements", _closeButtonElements);
    }

protected:
    std::vector<engine::Ref<engine::GameObject>> _closeButtonElements;

private:
    bool Animated() const { return OverlayParams && OverlayParams->AnimationEnabled; }
};

}  // namespace KestroNavigation::Models
