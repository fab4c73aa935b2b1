#pragma once
// An overlay: one layer above everything. It scales in (0.3 → 1 over 0.3 s) and out (→ 0.3 over 0.2 s)
// unless its parameters switch the animation off.
#include <memory>

#include "framework/navigation/closable_view.h"

namespace KestroNavigation::Models {

class OverlayView : public ClosableView {
public:
    BUMPA_COMPONENT(OverlayView)

    static constexpr float ClosedScale = 0.3f;
    static constexpr float OpeningAnimationTime = 0.3f;
    static constexpr float ClosingAnimationTime = 0.2f;

    std::shared_ptr<Models::OverlayParams> OverlayParams;

    void OpenOverlay(const std::shared_ptr<Models::OverlayParams>& params);
    void CloseOverlay() { Close(); }

    using ContentBase::Open;
    /// The overlay's own opening step (the base open); a game overlay overrides it.
    virtual void Open(const std::shared_ptr<Models::OverlayParams>& params) { ContentBase::Open(params); }
    void Close() override;

private:
    void CloseThroughManager() override;
    bool Animated() const { return OverlayParams && OverlayParams->AnimationEnabled; }
};

}  // namespace KestroNavigation::Models
