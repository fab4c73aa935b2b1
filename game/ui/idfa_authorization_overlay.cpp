/*
 * Asks for tracking consent and carries the answer on. Open counts the showing, subscribes to
 * status changes, fills in the texts and starts the glow. Allow keeps the overlay up and requests
 * authorization, and the status change then closes it; Later closes it at once and runs the
 * controller's callback. Both answers pass through ReportDecision, which waits until KesGm is
 * initialized. Awake has to run before Open, because Open reads the two remote strings without a
 * null check.
 */
#include "game/ui/idfa_authorization_overlay.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/prefs/preferences.h"
#include "engine/tween/tween_manager.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm/kes_gm.h"
#include "framework/gm/kes_gm_config.h"
#include "framework/gm/kes_gm_idfa_controller.h"

namespace Game::KestroTemplates::UI::Common::Scripts {

using KestroGM::KesGmIDFAController;

namespace {
// The flags go out as these words, in the debug line and in the event parameters alike, not as
// JSON booleans.
const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}

// The analytics hub takes event parameters once its connectors have landed; until then the event goes
// out by name (the parameters stand in the debug line).
template <class Controller>
void ReportEvent(const std::string& name, const nlohmann::ordered_json& parameters) {
    // Decided at compile time by whether the controller has a matching Report overload. This works
    // because Controller is a template parameter: with a fixed class the missing overload would be
    // a compile error.
    if constexpr (requires { Controller::Report(name, std::nullopt, parameters); })
        Controller::Report(name, std::nullopt, parameters);
    else
        Controller::Report(name);
}
}  // namespace

int IDFAAuthorizationOverlay::TotalShowCount() {
    // A missing key reads as 0, so the first opening stores 1.
    return engine::Preferences::GetInt(_totalShowCountKey, 0);
}

void IDFAAuthorizationOverlay::SetTotalShowCount(int value) {
    engine::Preferences::SetInt(_totalShowCountKey, value);
}

void IDFAAuthorizationOverlay::Awake() {
    _headerString = std::make_unique<KestroGM::RemoteSettings::RemoteString>(
        "idfaAuthorizationHeader",
        "<b><color=#02CE55>Allow now</color></b>, so you will not be distracted by random ads later!");
    _descriptionString = std::make_unique<KestroGM::RemoteSettings::RemoteString>(
        "idfaAuthorizationDesc", "97% of users want to see tailored ads.");
    // Taken before any pulse has changed the alpha; StopGlow restores the colour from it.
    if (engine::Image* glow = _glowImage.Get()) _initialGlowColor = glow->GetColor();
}

void IDFAAuthorizationOverlay::OnDestroy() {
    // Covers an overlay destroyed without Close, whose handler would otherwise stay registered for
    // a dead object.
    if (_listening)
        KesGmIDFAController::AuthorizationStatusChanged().Remove(
            this, &IDFAAuthorizationOverlay::OnAuthorizationStatusChanged);
    _listening = false;
    _glowTween.Kill();
}

void IDFAAuthorizationOverlay::Open(
    const std::shared_ptr<KestroNavigation::Models::OverlayParams>& overlayParams) {
    // Null for any other parameter type. The overlay still opens, and both flags then count as
    // false.
    _params = std::dynamic_pointer_cast<IDFAAuthorizationOverlayParams>(overlayParams);
    // Counted before an answer is possible, so the report includes this showing: the third one
    // sends 3.
    SetTotalShowCount(TotalShowCount() + 1);
    // The flag keeps a second Open without a Close between them from subscribing twice.
    if (!_listening)
        KesGmIDFAController::AuthorizationStatusChanged().Add(
            this, &IDFAAuthorizationOverlay::OnAuthorizationStatusChanged);
    _listening = true;
    OverlayView::Open(overlayParams);
    // The click handlers are not removed on closing, so they are added once; adding them at each
    // opening would run them several times per click.
    if (!_buttonsConnected) {
        if (engine::Button* later = _laterButton.Get())
            later->onClick.Add(this, &IDFAAuthorizationOverlay::LaterClicked);
        if (engine::Button* allow = _allowButton.Get())
            allow->onClick.Add(this, &IDFAAuthorizationOverlay::AllowClicked);
        _buttonsConnected = true;
    }
    // The answer to an earlier showing left them disabled.
    SetButtonsInteractable(true);
    if (engine::Text* header = _headerText.Get()) header->SetText(_headerString->Value);
    if (engine::Text* description = _descriptionText.Get()) description->SetText(_descriptionString->Value);

    if (engine::Image* glow = _glowImage.Get()) {
        _glowTween.Kill();
        engine::Ref<engine::Image> ref(glow);
        // The alpha runs to 0 in 0.6 seconds and back in another 0.6, without end, so a full pulse
        // takes 1.2 seconds. StopGlow, OnDestroy or a new Open ends it.
        _glowTween = engine::TweenManager::Current()
                         .ToAlpha([ref] { return ref.IsAlive() ? ref->GetColor() : engine::Color(); },
                                  [ref](engine::Color c) {
                                      if (engine::Image* g = ref.Get()) g->SetColor(c);
                                  },
                                  0.0f, GlowPulseTime)
                         .SetLoops(-1, engine::LoopType::Yoyo)
                         .SetLink([ref] { return ref.IsAlive(); });
    }
}

void IDFAAuthorizationOverlay::SetButtonsInteractable(bool on) {
    if (engine::Button* later = _laterButton.Get()) later->SetInteractable(on);
    if (engine::Button* allow = _allowButton.Get()) allow->SetInteractable(on);
}

void IDFAAuthorizationOverlay::StopGlow() {
    _glowTween.Kill();
    if (engine::Image* glow = _glowImage.Get()) {
        engine::Color c = _initialGlowColor;
        // The glow comes to rest fully opaque, whatever alpha it had in Awake.
        c.a = 1;
        glow->SetColor(c);
    }
}

void IDFAAuthorizationOverlay::AllowClicked() {
    StopGlow();
    // Blocks a second answer while the platform's reply is pending.
    SetButtonsInteractable(false);
    ReportDecision("Allow");
    // The overlay stays until the platform reports the answer.
    KesGmIDFAController::RequestAuthorization(_params && _params->OpenedAtStart,
                                              _params && _params->IsInitial);
}

void IDFAAuthorizationOverlay::LaterClicked() {
    SetButtonsInteractable(false);
    ReportDecision("Later");
    CloseOverlay();
    // This path makes no authorization request, so the callback is run from here.
    KesGmIDFAController::ExecuteCallback();
}

void IDFAAuthorizationOverlay::OnAuthorizationStatusChanged(KestroGM::Models::IDFAAuthorizationStatus) {
    // The status itself is not read: any reported change closes the overlay.
    CloseOverlay();
}

void IDFAAuthorizationOverlay::Close() {
    // Unsubscribed before the base class closes, so a status change from then on cannot ask for
    // another close.
    if (_listening)
        KesGmIDFAController::AuthorizationStatusChanged().Remove(
            this, &IDFAAuthorizationOverlay::OnAuthorizationStatusChanged);
    _listening = false;
    OverlayView::Close();
    StopGlow();
}

void IDFAAuthorizationOverlay::ReportDecision(const std::string& decision) {
    // Flags and count are read now, because the report may run later, after another opening has
    // changed them.
    bool atStart = _params && _params->OpenedAtStart;
    bool isInitial = _params && _params->IsInitial;
    int count = TotalShowCount();
    engine::Ref<IDFAAuthorizationOverlay> self(this);
    KestroGM::KesGm::DoAfterInitialized([self, decision, atStart, isInitial, count] {
        KestroGM::KesGmConfig* config = KestroGM::KesGm::Config();
        // Without a config both A/B values are reported as 0.
        int abTestId = config ? config->AbTestId : 0;
        int abTestGroup = config ? config->AbTestGroup : 0;
        // Only the debug line needs the overlay; the event is sent even if it has been destroyed
        // meanwhile.
        if (IDFAAuthorizationOverlay* overlay = self.Get())
            overlay->Log.Debug(fmt::format(
                "ATTCustomOverlay event Reported!\nAbTestId: {0}\nAbTestGroup: {1}\n"
                "Result: {2}\nAtStart: {3}\nIsInitial: {4}\nShowCount: {5}",
                abTestId, abTestGroup, decision, TrueFalse(atStart), TrueFalse(isInitial), count));
        // The ordered type keeps the parameters in the order written here.
        nlohmann::ordered_json parameters = {
            {"AbTestId", abTestId},          {"AbTestGroup", abTestGroup},        {"Result", decision},
            {"AtStart", TrueFalse(atStart)}, {"IsInitial", TrueFalse(isInitial)}, {"Count", count}};
        ReportEvent<KestroAnalytics::KesAnalyticsController>("ATTCustomOverlay", parameters);
    });
}

}  // namespace Game::KestroTemplates::UI::Common::Scripts
