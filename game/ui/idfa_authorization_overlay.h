/*
 * Couples a parameter type that tells how the request came about with the overlay component that
 * shows it. The overlay keeps the parameters from Open until the answer, when they go into the
 * authorization request and the report. Its two flags guard different spans: the button handlers
 * are connected once for the object's life, the status handler once per showing.
 */
#pragma once
// The tracking pre-prompt: asks the player to allow tracking before the platform's own prompt, and
// reports the decision ("Allow" or "Later") to analytics with the A/B cell and the show count.
#include <memory>
#include <optional>
#include <string>

#include "engine/math/color.h"
#include "engine/scene/archive.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "framework/gm/payloads/idfa_authorization_status.h"
#include "framework/gm/remote_settings/remote_variable.h"
#include "framework/navigation/overlay_view.h"
#include "framework/utils/kes_log.h"

namespace Game::KestroTemplates::UI::Common::Scripts {

// The two flags stored here do not change what the overlay shows; the other arguments go straight
// to the base class.
class IDFAAuthorizationOverlayParams : public KestroNavigation::Models::OverlayParams {
public:
    IDFAAuthorizationOverlayParams(bool openedAtStart, bool isInitial, std::string contentType,
                                   bool ignoreCloseButton, bool showBackgroundImage, bool animationEnabled)
        : OverlayParams(std::move(contentType), ignoreCloseButton, showBackgroundImage, animationEnabled),
          OpenedAtStart(openedAtStart),
          IsInitial(isInitial) {}

    /// The request came at game start.
    bool OpenedAtStart;
    /// The first request.
    bool IsInitial;
};

// Expects Awake, then any number of Open and Close pairs, then OnDestroy.
class IDFAAuthorizationOverlay : public KestroNavigation::Models::OverlayView {
public:
    BUMPA_COMPONENT(IDFAAuthorizationOverlay)

    static constexpr const char* _totalShowCountKey = "attOverlayTotalShowCountKey";
    // Seconds for one direction of the pulse, out or back.
    static constexpr float GlowPulseTime = 0.6f;

    using OverlayView::Open;
    // Also accepts parameters of another type; both request flags then count as false.
    void Open(const std::shared_ptr<KestroNavigation::Models::OverlayParams>& overlayParams) override;
    void Close() override;
    // Neither click method checks whether its button is interactable. Disabling the buttons is
    // what holds a showing to one answer, so a direct caller has to keep to that too.
    void AllowClicked();
    void LaterClicked();

    /// The persisted number of openings.
    static int TotalShowCount();
    // These accessors can return null, and the overlay itself runs without any of the five
    // elements.
    engine::Text* HeaderText() const { return _headerText.Get(); }
    engine::Text* DescriptionText() const { return _descriptionText.Get(); }
    engine::Button* LaterButton() const { return _laterButton.Get(); }
    engine::Button* AllowButton() const { return _allowButton.Get(); }
    engine::Image* GlowImage() const { return _glowImage.Get(); }

    void Awake() override;
    void OnDestroy() override;
    // The base class reads its fields first. The strings are the names the references are bound
    // by, so they have to match the stored data.
    void Configure(engine::Archive& a) override {
        OverlayView::Configure(a);
        a.Field("_headerText", _headerText)
            .Field("_descriptionText", _descriptionText)
            .Field("_laterButton", _laterButton)
            .Field("_allowButton", _allowButton)
            .Field("_glowImage", _glowImage);
    }

    KestroLog::KesLog Log{"IDFAAuthorizationOverlay", KestroLog::DebugLevels::Debug};

private:
    // Private, so that only Open moves the count.
    static void SetTotalShowCount(int value);
    void OnAuthorizationStatusChanged(KestroGM::Models::IDFAAuthorizationStatus status);
    void ReportDecision(const std::string& decision);
    void SetButtonsInteractable(bool on);
    void StopGlow();

    engine::Ref<engine::Text> _headerText;
    engine::Ref<engine::Text> _descriptionText;
    engine::Ref<engine::Button> _laterButton;
    engine::Ref<engine::Button> _allowButton;
    engine::Ref<engine::Image> _glowImage;
    // Both strings are null until Awake creates them.
    std::unique_ptr<KestroGM::RemoteSettings::RemoteString> _headerString;
    std::unique_ptr<KestroGM::RemoteSettings::RemoteString> _descriptionString;
    std::shared_ptr<IDFAAuthorizationOverlayParams> _params;
    // Kept because the pulse loops without end and has to be killed by hand.
    engine::Tween _glowTween;
    engine::Color _initialGlowColor;
    // Set at the first Open and not cleared again.
    bool _buttonsConnected = false;
    // True from Open until Close or OnDestroy, while the status handler is registered.
    bool _listening = false;
};

}  // namespace Game::KestroTemplates::UI::Common::Scripts
