// The framework's common overlays and the update-required popup, against the real local GM server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "engine/resources/object_file.h"
#include "framework/analytics/kes_analytics_controller.h"
#include "framework/gm/url_opener.h"
#include "framework/gm_test_support.h"
#include "framework/navigation/nav.h"
#include "game/game_components.h"
#include "game/ui/common_overlays.h"
#include "game/ui/common_ui_controller.h"
#include "game/ui/idfa_authorization_overlay.h"
#include "game/ui/kes_button.h"

namespace {

using namespace Game::KestroTemplates::UI::Common::Scripts;
using KestroGM::KesGmIDFAController;
using KestroNavigation::Nav;
namespace fs = std::filesystem;

// The three managers with the popup and the overlays of the common interface, built from data.
constexpr const char* kUi = R"({"name": "UI", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
  {"type": "PanelManager"},
  {"type": "OverlayManager", "fields": {"Variations": {"m_keys": ["Default"], "m_values": [{
     "m_keys": ["NoInternetOverlay", "IDFAAuthorizationOverlay", "ConsentOverlay"],
     "m_values": ["NoInternet", "Idfa", "Consent"]}]}}},
  {"type": "PopupManager", "fields": {"Variations": {"m_keys": ["Default"], "m_values": [{
     "m_keys": ["UpdateRequiredPopup"], "m_values": ["Update"]}]}, "_noDuplicateList": {"List": ["UpdateRequiredPopup"]}}},
  {"type": "Nav"}],
 "children": [
  {"name": "Update", "active": false, "components": [{"type": "RectTransform"},
     {"type": "UpdateRequiredPopup", "fields": {"_okButton": "Update/Ok"}}],
   "children": [{"name": "Ok", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "KesButton"}]}]},
  {"name": "Press", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "KesButton"}]},
  {"name": "NoInternet", "active": false, "components": [{"type": "RectTransform"}, {"type": "NoInternetOverlay"}]},
  {"name": "Idfa", "active": false, "components": [{"type": "RectTransform"},
     {"type": "IDFAAuthorizationOverlay", "fields": {"_headerText": "Idfa/Header", "_descriptionText": "Idfa/Description",
        "_laterButton": "Idfa/Later", "_allowButton": "Idfa/Allow", "_glowImage": "Idfa/Glow"}}],
   "children": [{"name": "Header", "components": [{"type": "Text"}]}, {"name": "Description", "components": [{"type": "Text"}]},
     {"name": "Later", "components": [{"type": "Button"}]}, {"name": "Allow", "components": [{"type": "Button"}]},
     {"name": "Glow", "components": [{"type": "Image", "fields": {"color": "#3DDC84"}}]}]},
  {"name": "Consent", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"},
     {"type": "ConsentOverlay", "fields": {"_linkText": "Consent/Text"}}],
   "children": [{"name": "Text", "components": [{"type": "Text",
     "fields": {"text": "Read the <link=\"https://bumpa.example/terms\">terms</link>."}}]}]}]})";

// Puts the interface described by kUi on top of the local GM server tests. The URL opener and the
// analytics event are reached through static members and outlast a test, so TearDown has to undo
// what Instrument sets.
class CommonUiTest : public gmtest::GmLocalServerTest {
protected:
    // Components are registered before BuildUi, which creates them from the type names in kUi.
    void SetUp() override {
        GmLocalServerTest::SetUp();
        Game::Scripts::RegisterGameComponents();
        BuildUi();
        Instrument();
    }
    /// A new launch keeps the test's own instruments.
    void Relaunch() {
        // The interface is not rebuilt here; a test that relaunches calls BuildUi itself
        // afterwards.
        GmLocalServerTest::Relaunch();
        Instrument();
    }
    void Instrument() {
        // The URL opener is a script of the test that writes down what it was asked to open.
        opened = dir / "opened.txt";
        fs::path opener = dir / "open-url";
        // The script appends its first argument and a newline, so each opened address becomes one
        // line and earlier ones are kept. The address is an argument to printf and not its format,
        // so a percent sign in it stays as it is. The temporary stream closes at the end of the
        // statement, before the file is made executable.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
        ::chmod(opener.c_str(), 0700);
        KestroUtils::UrlOpener::SetProgram(opener.string());
        // Other reports pass through the same event, so the name is checked before counting.
        reports = KestroAnalytics::KesAnalyticsController::EventReported.Add([this](std::string name) {
            if (name == "ATTCustomOverlay") ++attReports;
        });
    }
    void TearDown() override {
        KestroAnalytics::KesAnalyticsController::EventReported.Remove(reports);
        // The opener setting would otherwise still point to a script in this test's directory when
        // the next test starts.
        KestroUtils::UrlOpener::SetProgram("xdg-open");
        GmLocalServerTest::TearDown();
    }
    /// The interface of a launch, with the controller listening (a relaunch drops both).
    void BuildUi() {
        // The tree comes from the kUi string, not from a file on disk. Each error collected while
        // building becomes a test failure of its own, so a wrong reference in kUi is reported by
        // its message.
        engine::ObjectFile file("ui.json");
        ui = file.BuildTemplate(nlohmann::json::parse(kUi), nullptr, "UI");
        for (auto& e : file.Errors()) ADD_FAILURE() << e;
        ASSERT_NE(ui, nullptr);
        CommonUiController::Initialize();
    }
    // ActiveParams is read while the view is alive; an empty string stands for no popup.
    std::string ActivePopup() const {
        auto* popups = Nav::Popup();
        return popups->ActiveView.IsAlive() ? popups->ActiveParams->ContentType : "";
    }
    std::string ActiveOverlay() const {
        auto* overlays = Nav::Overlay();
        return overlays->ActiveView.IsAlive() ? overlays->ActiveParams->ContentType : "";
    }
    /// What the URL opener was given, one line each, once it has written it.
    std::string Opened() {
        // The script runs in another process and may write after the call that started it has
        // returned. The file is therefore read again until it has text, for up to 3 seconds. A
        // file that does not exist yet reads as empty, and if nothing is opened the result is
        // empty too.
        std::string text;
        StepUntil(
            [&] {
                std::ifstream in(opened);
                text.assign(std::istreambuf_iterator<char>(in), {});
                return !text.empty();
            },
            std::chrono::seconds(3));
        return text;
    }
    IDFAAuthorizationOverlay* PrePrompt() const {
        return ui->transform().Find("Idfa")->GetComponent<IDFAAuthorizationOverlay>();
    }

    engine::GameObject* ui = nullptr;
    fs::path opened;
    // Identifies the analytics handler for TearDown. The handler captures this fixture, so it must
    // be removed before the fixture goes away.
    engine::EventToken reports;
    int attReports = 0;
};

TEST_F(CommonUiTest, AServerThatWantsANewerClientBringsUpTheUpdatePopupWhichOpensTheStorePage) {
    // The version that needs the popup comes last, so the popup is still open for the checks after
    // the loop.
    for (auto [minimum, expected] : {std::pair{"1.0", false}, std::pair{"9.5", true}}) {
        SCOPED_TRACE(minimum);
        // From the second pass on a server is left over from the pass before. It is stopped first,
        // then the client is relaunched and the interface built anew.
        if (server) {
            server.reset();
            Relaunch();
            BuildUi();
        }
        // Written before StartServer, so the server comes up with this pass's minimum. The version
        // goes in without quotes and is therefore a JSON number.
        WriteGameJson(std::string(R"({"minClientVersion": )") + minimum +
                      R"(, "gameSettings": {"appStoreId": "42"}})");
        StartServer();
        Boot();
        ASSERT_TRUE(StepUntilGateOpens()) << log.Dump();
        // Gives the popup time to open and finish growing. Nothing steps again before the scale is
        // checked after the loop.
        StepSeconds(0.5);
        EXPECT_EQ(ActivePopup(), expected ? "UpdateRequiredPopup" : "");
    }
    auto* popup = ui->transform().Find("Update")->GetComponent<UpdateRequiredPopup>();
    EXPECT_FLOAT_EQ(popup->transform().LocalScale().x, 1.0f) << "fully grown";
    // The address that is opened ends in the appStoreId from the game file, here 42.
    popup->OnOkButtonClicked();
    EXPECT_EQ(Opened(), "https://apps.apple.com/app/id42\n");
    EXPECT_EQ(ActivePopup(), "UpdateRequiredPopup") << "the popup stays";
    // A second request while the popup is open must not queue another one. kUi names this type in
    // _noDuplicateList, and the log line shows that the request was dropped.
    KestroGM::KesGmControllerBase::UpdateRequired().Raise();
    EXPECT_TRUE(log.Contains("Same content with type UpdateRequiredPopup exists in queue. Discarding..."));
}

TEST_F(CommonUiTest, ThePrePromptWaitsForTheShownOverlayCountsItsOpeningsAndReportsEachDecision) {
    WriteGameJson(
        R"({"settings": {"idfaAuthorizationHeader": "Let us tailor your ads"}, "abTest": {"id": 4, "groups": 1}})");
    StartServer();
    Boot();
    ASSERT_TRUE(StepUntilGateOpens()) << log.Dump();

    // Another overlay is already open when the request arrives, so the pre-prompt must wait for it
    // to close and must not replace it.
    Nav::Overlay()->Open("NoInternetOverlay");
    // The two flags come back in the report as AtStart and IsInitial, in this order. The third
    // request below, raised with false and true, is logged as AtStart: False and IsInitial: True.
    KesGmIDFAController::IDFACustomUiAuthorizationInitiated().Raise(true, true);
    StepSeconds(0.5);
    EXPECT_EQ(ActiveOverlay(), "NoInternetOverlay") << "the request waits";
    KestroUtils::InternetConnectionController::StatusChanged().Raise(true);  // the no-internet overlay goes
    StepSeconds(0.3);
    ASSERT_EQ(ActiveOverlay(), "IDFAAuthorizationOverlay") << "right after it closed";
    IDFAAuthorizationOverlay* prompt = PrePrompt();
    EXPECT_EQ(prompt->HeaderText()->GetText(), "Let us tailor your ads") << "the remote header";
    // The game file sets the header and no description, so this text does not come from the
    // server's settings.
    EXPECT_EQ(prompt->DescriptionText()->GetText(), "97% of users want to see tailored ads.");
    StepSeconds(0.45);
    EXPECT_LT(prompt->GlowImage()->GetColor().a, 0.6f) << "the glow pulses";

    // Later closes the overlay by itself, while Allow further down leaves it open.
    prompt->LaterButton()->OnPointerClick({});
    StepSeconds(0.3);
    EXPECT_EQ(ActiveOverlay(), "");
    // ShowCount is 1: the time spent waiting behind the other overlay does not count as an
    // opening.
    EXPECT_TRUE(
        log.Contains("ATTCustomOverlay event Reported!\nAbTestId: 4\nAbTestGroup: 1\nResult: Later\n"
                     "AtStart: True\nIsInitial: True\nShowCount: 1"));

    KesGmIDFAController::IDFACustomUiAuthorizationInitiated().Raise(false, false);
    StepSeconds(0.4);
    ASSERT_EQ(ActiveOverlay(), "IDFAAuthorizationOverlay");
    prompt->AllowButton()->OnPointerClick({});
    prompt->AllowButton()->OnPointerClick({});  // the buttons are off after the first press
    EXPECT_FALSE(prompt->AllowButton()->Interactable());
    EXPECT_TRUE(KesGmIDFAController::IDFAAuthorizationRequested()) << "the platform prompt was asked for";
    // The glow is back at full alpha in the same frame as the press, with no step in between.
    EXPECT_FLOAT_EQ(prompt->GlowImage()->GetColor().a, 1.0f);
    StepSeconds(0.5);
    EXPECT_EQ(ActiveOverlay(), "IDFAAuthorizationOverlay") << "open until the platform answers";

    // No platform answer arrives in this test, so the overlay is closed by hand to make room for
    // the third request.
    Nav::Overlay()->Close();
    KesGmIDFAController::IDFACustomUiAuthorizationInitiated().Raise(false, true);
    StepSeconds(0.5);
    ASSERT_EQ(ActiveOverlay(), "IDFAAuthorizationOverlay");
    prompt->AllowButton()->OnPointerClick({});
    // Later, Allow and Allow make three decisions. The extra press of Allow in the second opening
    // added no report.
    EXPECT_EQ(attReports, 3) << "one report per decision";
    EXPECT_TRUE(log.Contains("Result: Allow\nAtStart: False\nIsInitial: True\nShowCount: 3"));
    // The count is stored in Preferences under this key, and the overlay's own total must agree
    // with it.
    EXPECT_EQ(engine::Preferences::GetInt("attOverlayTotalShowCountKey"), 3);
    EXPECT_EQ(IDFAAuthorizationOverlay::TotalShowCount(), 3);
}

TEST_F(CommonUiTest, AKesButtonClicksOnlyWhenReleasedOverItAndAConsentLinkOpensInTheBrowser) {
    auto* button = ui->transform().Find("Press")->GetComponent<KesButton>();
    auto* rect = button->GetComponent<engine::RectTransform>();
    Step();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    engine::PointerEventData on;
    on.position = rect->ScreenPosition();
    engine::PointerEventData off = on;
    // The same point moved by 500 along x stands for a pointer that has left the button.
    off.position.x += 500;

    button->OnPointerDown(on);
    EXPECT_TRUE(button->isPressed);
    // The scale is animated, and 0.25 s is enough to reach the pressed size and, after the
    // release, to return to 1.
    StepSeconds(0.25);
    EXPECT_FLOAT_EQ(button->transform().LocalScale().x, KesButton::PressedScale);
    // Both the release and the click are delivered with the pointer away from the button, so the
    // button itself has to turn the click down.
    button->OnPointerUp(off);
    button->OnPointerClick(off);
    StepSeconds(0.25);
    EXPECT_EQ(clicks, 0) << "slid off before the release";
    EXPECT_FLOAT_EQ(button->transform().LocalScale().x, 1.0f);

    // Release and click both arrive over the button here, yet onClick may fire just once.
    button->OnPointerDown(on);
    button->OnPointerUp(on);
    button->OnPointerClick(on);
    EXPECT_EQ(clicks, 1) << "one click, from the release";

    Nav::Overlay()->Open("ConsentOverlay");
    auto* consent = ui->transform().Find("Consent")->GetComponent<ConsentOverlay>();
    auto* text = ui->transform().Find("Consent/Text")->GetComponent<engine::Text>();
    // The link's box is set by hand and spans x from 100 to 180 and y from 100 to 130. The tap at
    // (20, 20) misses it and the tap at (120, 110) hits it.
    text->SetLinkBoxes(
        {{"https://bumpa.example/terms", engine::Rect{100, 100, 80, 30}}});  // as the renderer lays it out
    engine::PointerEventData tap;
    tap.position = {20, 20};
    consent->OnPointerClick(tap);
    tap.position = {120, 110};
    consent->OnPointerClick(tap);
    EXPECT_EQ(Opened(), "https://bumpa.example/terms\n") << "only the tap on the link opened it";
}

}  // namespace
